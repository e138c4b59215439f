// The plainest receiver: one recvfrom per datagram on 127.0.0.1:port, counting until it has
// `count` or nothing came for `quiet_ms`. What a datagram costs with no handling at all.
//   udp_sink PORT COUNT QUIET_MS   (prints "ready" once bound, then "received N cpu_s S")
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s PORT COUNT QUIET_MS\n", argv[0]);
        return 2;
    }
    const int port = atoi(argv[1]);
    const long count = atol(argv[2]);
    const int quietMs = atoi(argv[3]);

    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    struct sockaddr_in local = {.sin_family = AF_INET, .sin_port = htons(port),
                                .sin_addr.s_addr = htonl(INADDR_LOOPBACK)};
    if (fd < 0 || bind(fd, (struct sockaddr*)&local, sizeof local) != 0) {
        perror("bind");
        return 1;
    }
    printf("ready\n");
    fflush(stdout);

    char buffer[2048];
    struct sockaddr_in from;
    long received = 0;
    // A blocking receive with a timeout: one system call per datagram, the least there is.
    struct timeval quiet = {.tv_sec = quietMs / 1000, .tv_usec = (quietMs % 1000) * 1000};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &quiet, sizeof quiet);
    while (received < count) {
        socklen_t len = sizeof from;
        if (recvfrom(fd, buffer, sizeof buffer, 0, (struct sockaddr*)&from, &len) < 0) break;
        ++received;
    }
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    const double cpu = usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
                       usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
    printf("received %ld cpu_s %.6f\n", received, cpu);
    close(fd);
    return 0;
}
