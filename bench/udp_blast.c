// Sends `count` copies of one datagram from 127.0.0.1 to 127.0.0.1:port at `rate` per second,
// paced in 1 ms batches (sendmmsg), so the rate holds without one syscall per datagram.
//   udp_blast PORT RATE COUNT PAYLOAD
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

enum { kBatchMax = 1024 };

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: %s PORT RATE COUNT PAYLOAD\n", argv[0]);
        return 2;
    }
    const int port = atoi(argv[1]);
    const double rate = atof(argv[2]);
    const long count = atol(argv[3]);
    const char* payload = argv[4];
    if (port <= 0 || port > 65535 || rate <= 0 || count < 0) return 2;

    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    struct sockaddr_in local = {.sin_family = AF_INET, .sin_addr.s_addr = htonl(INADDR_LOOPBACK)};
    struct sockaddr_in dest = {.sin_family = AF_INET, .sin_port = htons(port),
                               .sin_addr.s_addr = htonl(INADDR_LOOPBACK)};
    if (fd < 0 || bind(fd, (struct sockaddr*)&local, sizeof local) != 0 ||
        connect(fd, (struct sockaddr*)&dest, sizeof dest) != 0) {
        perror("socket");
        return 1;
    }

    static struct mmsghdr msgs[kBatchMax];
    static struct iovec iov;
    iov.iov_base = (void*)payload;
    iov.iov_len = strlen(payload);
    for (int i = 0; i < kBatchMax; ++i) {
        msgs[i].msg_hdr.msg_iov = &iov;
        msgs[i].msg_hdr.msg_iovlen = 1;
    }

    const double start = now();
    long sent = 0;
    long failed = 0;
    const double tick = 0.001;
    long ticks = 0;
    while (sent + failed < count) {
        // Whatever the schedule says is due by now, so a late wake-up catches up.
        long due = (long)((now() - start) * rate) + 1;
        if (due > count) due = count;
        while (sent + failed < due) {
            long n = due - sent - failed;
            if (n > kBatchMax) n = kBatchMax;
            const int r = sendmmsg(fd, msgs, (unsigned)n, 0);
            if (r <= 0) {
                ++failed;  // loopback refuses only when the receiver is gone
                continue;
            }
            sent += r;
        }
        ++ticks;
        const double next = start + ticks * tick;
        const double wait = next - now();
        if (wait > 0) {
            struct timespec ts = {.tv_sec = 0, .tv_nsec = (long)(wait * 1e9)};
            nanosleep(&ts, NULL);
        }
    }
    const double elapsed = now() - start;
    printf("sent %ld failed %ld seconds %.6f\n", sent, failed, elapsed);
    close(fd);
    return 0;
}
