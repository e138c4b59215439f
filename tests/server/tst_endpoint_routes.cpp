// The peer server as a client sees it: the start, the route table, pairing, chat messages,
// clipboard and remote control. A real server on a free port, raw HTTP requests
// from loopback addresses (127.0.0.x stand for different devices).
#include "support/endpoint_server.h"

#include "core/device_identity.h"
#include "core/pairing_requests.h"
#include "history/history_entry.h"
#include "history/history_list.h"
#include "remote/remote_control.h"
#include "server/page_style.h"
#include "session/route_table.h"
#include "support/remote_fakes.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

using namespace beamlet;
using namespace beamlet::test;

namespace {

// Makes each home screen's remote control on the fixture's parts, obeying that screen's devices.
auto remoteControlOn(const RemoteFixture& remote) {
    // The lambda keeps its own copy of the parts. A test's RemoteFixture is a local that goes at
    // the end of the slot, before cleanup() drops the server holding this factory. Each call makes
    // a new RemoteControl around the filter it is given.
    return [parts = remote.parts](SenderFilter isKnownSender) {
        return std::make_shared<RemoteControl>(std::move(isKnownSender), parts);
    };
}

// A client's WebSocket text frame; masked, as a client's must be, with a zero key.
QByteArray pageFrame(QByteArrayView text) {
    // 0x81 marks a final text frame. The second byte is the mask bit plus the length, so "LDOWN"
    // gives 0x80 | 5 = 0x85. This short form holds at most 125 bytes; 126 and 127 announce a
    // longer length field, which is not written here.
    return QByteArray("\x81") + char(0x80 | text.size()) + QByteArray(4, '\0') + text.toByteArray();
}

// The same short form without mask bit or key, because a server's frames go unmasked: "ALLOWED"
// starts with 0x81 0x07. The limit of 125 bytes holds here too.
QByteArray serverFrame(QByteArrayView text) {
    return QByteArray("\x81") + char(text.size()) + text.toByteArray();
}

}  // namespace

// Drives a real server with raw HTTP and then looks behind it, at the home screen's state and at
// the fakes that record clipboard, notices and remote control. A test makes the server, starts it,
// sends requests and compares both the reply and what changed. Tests that need other fakes build
// the server with a callback, since ports, host name and addresses must be set before start(); the
// rest use startServer(). The last test has no server and calls the router directly.
class EndpointRoutesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<EndpointServer> server;

    // Reads through the server, so it may be called only once a test has made one. Entries come
    // newest first.
    QStringList history() const { return server->state().history()->entries(); }

    // For tests that are content with the default fakes. Changes to the state, such as a listed
    // device, can follow afterwards, because they are looked up when a request arrives.
    void startServer() {
        server = std::make_unique<EndpointServer>();
        QVERIFY(server->start());
    }

private Q_SLOTS:
    // Qt Test calls this after every slot and every data row, even a failed one that returned
    // early. Each row therefore starts with no history, devices or waiting requests from the row
    // before.
    void cleanup() { server.reset(); }

    // --- server start ---------------------------------------------------------------------

    void startAnnouncesAddress_data() {
        QTest::addColumn<QString>("routeAddress");  // what the route probe finds; empty: none
        QTest::addColumn<QStringList>("interfaceAddresses");
        QTest::addColumn<QString>("announced");

        QTest::newRow("interface")
            << "192.168.1.20" << QStringList{"10.0.0.5", "10.0.0.6"} << "10.0.0.5";
        QTest::newRow("route probe") << "192.168.1.20" << QStringList{} << "192.168.1.20";
        QTest::newRow("nothing") << "" << QStringList{} << "0.0.0.0";
    }

    void startAnnouncesAddress() {
        QFETCH(QString, routeAddress);
        QFETCH(QStringList, interfaceAddresses);
        QFETCH(QString, announced);

        server = std::make_unique<EndpointServer>([&](TestServices& fakes) {
            // An empty column leaves the fixture's default alone. The last row changes nothing and
            // so relies on those defaults yielding no address.
            if (!routeAddress.isEmpty()) fakes.network->routeAddress = routeAddress;
            if (!interfaceAddresses.isEmpty())
                fakes.network->interfaces = {{QStringLiteral("eth0"), interfaceAddresses}};
        });
        // Has to exist before start(), which prints the line compared below.
        StdoutCapture output;
        QVERIFY(server->start());
        // The two differ when no address is found: the state keeps an empty one, while the printed
        // line says 0.0.0.0.
        QCOMPARE(server->state().localIp(), announced == "0.0.0.0" ? QString() : announced);
        QCOMPARE(server->state().port(), int(server->port()));
        QCOMPARE(output.text(),
                 QStringLiteral("Server running on %1:%2\n").arg(announced).arg(server->port()));
        // Remote control gets its brightness start-up, then the bound datagram socket.
        QCOMPARE(server->remote->calls, QStringList({"initBrightness", "attachDatagramSocket"}));
        // A local port other than 0 shows that the socket was already bound when it was handed
        // over.
        QVERIFY(server->remote->datagramSocket->localPort() != 0);
        // Even a 404 proves that the server is listening and answering after the start.
        QCOMPARE(server->request("GET", "/nothing").status, 404);
    }

    void startFailsWhenPortTaken() {
        QTcpServer holder;
        // Port 0 lets the system pick a free port. The holder keeps it for the whole test, and the
        // server is then told to use that same number.
        QVERIFY(holder.listen(QHostAddress::AnyIPv4, 0));
        server = std::make_unique<EndpointServer>(
            [&](TestServices& fakes) { fakes.services.httpPort = holder.serverPort(); });
        StdoutCapture output;
        QVERIFY(!server->start());
        // Just the beginning is compared, because the reason printed after it is not fixed by this
        // test.
        QVERIFY2(output.text().startsWith(QStringLiteral("Error starting server: ")),
                 qPrintable(output.text()));
        QVERIFY(!output.text().contains(QStringLiteral("Server running")));
        QVERIFY(server->remote->calls.isEmpty());  // nothing after the failed bind
    }

    void datagramPortTakenKeepsHttp() {
        QUdpSocket holder;
        // Occupies a UDP port in the same way, so that the datagram bind fails while the HTTP port
        // is free.
        QVERIFY(holder.bind(QHostAddress::AnyIPv4, 0));
        server = std::make_unique<EndpointServer>(
            [&](TestServices& fakes) { fakes.services.udpPort = holder.localPort(); });
        StdoutCapture output;
        QVERIFY(server->start());
        QVERIFY(!output.text().contains(QStringLiteral("Error")));
        // The missing "attachDatagramSocket" is the one trace of the failed bind: start() still
        // succeeds and prints no error, and remote control goes without datagrams.
        QCOMPARE(server->remote->calls, QStringList({"initBrightness"}));
        QCOMPARE(server->request("POST", "/message", R"({"text":"still here"})").status, 200);
    }

    // --- route table ----------------------------------------------------------------------

    void unmatchedRoutes_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");

        // The name must be a single path segment. A file in a sub-folder is asked for with its
        // slash written as %2F, which is what encodeUriComponent produces.
        QTest::newRow("download with a raw slash")
            << QByteArray("GET") << QByteArray("/download/a/b.txt");
        QTest::newRow("download without a name") << QByteArray("GET") << QByteArray("/download/");
        QTest::newRow("POST /") << QByteArray("POST") << QByteArray("/");
        // This path exists for POST. A known path with the wrong method gets the same 404 as an
        // unknown path, not a 405.
        QTest::newRow("GET /upload") << QByteArray("GET") << QByteArray("/upload");
        QTest::newRow("GET /connect") << QByteArray("GET") << QByteArray("/connect");
        QTest::newRow("unknown path") << QByteArray("GET") << QByteArray("/index.html");
        QTest::newRow("unknown method") << QByteArray("DELETE") << QByteArray("/download/a.txt");
    }

    void unmatchedRoutes() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        startServer();
        const HttpReply reply = server->request(method, target);
        QCOMPARE(reply.status, 404);
        QCOMPARE(reply.text(), QStringLiteral("Route not found"));
    }

    void headMirrorsGet_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("share page") << QByteArray("/");
        QTest::newRow("download") << QByteArray("/download/notes%20v2.txt");
        // Error replies are mirrored as well: HEAD must give the status and length that GET gives
        // for a missing file.
        QTest::newRow("missing download") << QByteArray("/download/none.txt");
    }

    void headMirrorsGet() {
        QFETCH(QByteArray, target);
        startServer();
        // The folder need not exist before something has been received, and opening the file for
        // writing does not create it.
        QVERIFY(QDir().mkpath(server->receivedDir()));
        QFile file(server->receivedDir() + QStringLiteral("/notes v2.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(70000, 'n'));
        // Closing writes out what is still buffered. Otherwise the server could read a shorter
        // file than the 70000 bytes written above.
        file.close();

        const HttpReply get = server->request("GET", target);
        const HttpReply head = server->request("HEAD", target);
        // Without this, two requests that both failed with status 0 would compare equal and the
        // row would pass.
        QVERIFY(get.status != 0);
        QCOMPARE(head.status, get.status);
        // A header missing from both replies also counts as equal, so targets without a
        // content-disposition fit into the same loop.
        for (const char* name : {"content-type", "content-length", "content-disposition"})
            QCOMPARE(head.header(name), get.header(name));
        // Ties the length to the bytes that really arrived. As HEAD's header equals GET's, this
        // covers HEAD too, which names the length but sends no body.
        QCOMPARE(get.header("content-length"), QByteArray::number(get.body.size()));
        QVERIFY(head.body.isEmpty());
    }

    // --- pairing --------------------------------------------------------------------------

    void pairing_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("os");

        const QString remote = QStringLiteral("127.0.0.1");
        // With nothing in the body each field falls back: the name to "Remote Device", the address
        // to the one the request came from, the system to "unknown".
        QTest::newRow("empty body") << QByteArray() << "Remote Device" << remote << "unknown";
        QTest::newRow("full") << QByteArray(R"({"name":"Pixel","ip":"127.0.0.9","os":"android"})")
                              << "Pixel"
                              << "127.0.0.9"
                              << "android";
        // The doubled backslashes reach the server as JSON escapes, so the tab and newline appear
        // once the JSON is parsed and are trimmed after that.
        QTest::newRow("trimmed ip")
            << QByteArray("{\"ip\":\" \\t127.0.0.5 \\n\"}") << "Remote Device"
            << "127.0.0.5"
            << "unknown";
        QTest::newRow("null ip") << QByteArray(R"({"name":"Tab","ip":null,"os":null})") << "Tab"
                                 << remote << "unknown";
        // The four letters "null" as text count as no address, just like a real JSON null, and so
        // does text that is blank after trimming.
        QTest::newRow("text null ip")
            << QByteArray(R"({"ip":"null"})") << "Remote Device" << remote << "unknown";
        QTest::newRow("blank ip") << QByteArray(R"({"ip":"   "})") << "Remote Device" << remote
                                  << "unknown";
        // A port in the body is kept as part of the address. Later look-ups therefore have to
        // match a bare sender address against an entry with a port.
        QTest::newRow("ip with port") << QByteArray(R"({"ip":"127.0.0.7:9090"})") << "Remote Device"
                                      << "127.0.0.7:9090"
                                      << "unknown";
        // Values that are not text are taken in their text form, 42 as "42" and true as "true".
        // /message is stricter and refuses a number.
        QTest::newRow("non-text values")
            << QByteArray(R"({"name":42,"os":true})") << "42" << remote << "true";
        // Pairing does not fail on a body it cannot use. Broken JSON, an array or a bare string is
        // treated like an empty body and still gets 200.
        QTest::newRow("invalid json")
            << QByteArray("{name: nope") << "Remote Device" << remote << "unknown";
        QTest::newRow("json array")
            << QByteArray(R"(["Pixel"])") << "Remote Device" << remote << "unknown";
        QTest::newRow("json scalar")
            << QByteArray("\"Pixel\"") << "Remote Device" << remote << "unknown";
    }

    void pairing() {
        QFETCH(QByteArray, body);
        QFETCH(QString, name);
        QFETCH(QString, ip);
        QFETCH(QString, os);
        startServer();

        const HttpReply reply = server->request("POST", "/connect", body);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.header("content-type"), QByteArray("application/json"));
        // Exactly two members, "name" first; no address.
        QCOMPARE(reply.body, "{\"name\":\"Test Desk\",\"os\":\"" + osTag().toUtf8() + "\"}");
        // Consent step: the record waits until the user allows it.
        QVERIFY(server->state().devices().devices().isEmpty());
        server->state().pairingRequests()->allow(ip);
        QCOMPARE(server->state().devices().devices(), QList<DeviceRecord>({{name, ip, os}}));
        // Pairing leaves no history entry and shows no notice, even once it is allowed.
        QVERIFY(history().isEmpty());
        QVERIFY(server->fakes.notifier->shown.isEmpty());
    }

    void pairingTwiceChangesNothing() {
        startServer();
        server->state().devices().addIfUnknown({"Old Phone", "127.0.0.3:9090", "android"});
        // Created after the device was added, so that this first change is not counted and the
        // final count can be 0.
        QSignalSpy changed(&server->state(), &HomeScreenState::connectedDevicesChanged);

        // Listed with a port: the bare address is known too.
        HttpReply reply = server->request("POST", "/connect", {}, {}, "127.0.0.3");
        QCOMPARE(reply.status, 200);
        reply = server->request("POST", "/connect", R"({"name":"Renamed"})", {}, "127.0.0.3");
        QCOMPARE(reply.status, 200);
        // The reply gives this computer's own name, whatever name the caller sent.
        QCOMPARE(QJsonDocument::fromJson(reply.body)["name"].toString(),
                 QStringLiteral("Test Desk"));
        QCOMPARE(server->state().devices().devices().size(), 1);
        // A name sent by a device that is already listed is ignored: the old entry stays and no
        // second one appears.
        QCOMPARE(server->state().devices().devices().first().name, QStringLiteral("Old Phone"));
        QCOMPARE(changed.count(), 0);
    }

    void pairingClosesQrDialog() {
        startServer();
        // prepareQrDialog() is a coroutine. waitFor runs the event loop until it has finished, so
        // the dialog counts as open on the next line.
        QCoro::waitFor(server->state().prepareQrDialog());
        QVERIFY(server->state().isQrDialogOpen());
        QSignalSpy closeRequests(&server->state(), &HomeScreenState::closeTopDialogRequested);

        PairingRequests& requests = *server->state().pairingRequests();
        QCOMPARE(server->request("POST", "/connect", {}, {}, "127.0.0.2").status, 200);
        QCOMPARE(closeRequests.count(), 0);  // consent step: the dialog closes on Allow
        requests.allow("127.0.0.2");
        QCOMPARE(closeRequests.count(), 1);
        // Already listed: the dialog stays.
        QCOMPARE(server->request("POST", "/connect", {}, {}, "127.0.0.2").status, 200);
        QCOMPARE(closeRequests.count(), 1);

        // Allowing the first device closed the dialog. The next new device is still listed when
        // allowed, but with no dialog open it asks for no close, so the count stays at 1.
        QVERIFY(!server->state().isQrDialogOpen());
        QCOMPARE(server->request("POST", "/connect", {}, {}, "127.0.0.4").status, 200);
        requests.allow("127.0.0.4");
        QCOMPARE(closeRequests.count(), 1);
        QCOMPARE(server->state().devices().devices().size(), 2);
    }

    void pairingReplyCarriesNonAsciiName() {
        startServer();
        // Changed while the server is running: the name is read for each reply, not fixed at the
        // start.
        server->state().setMyDeviceName(QStringLiteral("Café \"Desk\""));
        const HttpReply reply = server->request("POST", "/connect");
        // The charset is added because the name has a letter outside ASCII; with the plain "Test
        // Desk" the type is just application/json.
        QCOMPARE(reply.header("content-type"), QByteArray("application/json; charset=utf-8"));
        // Parsed instead of compared as bytes, since the quotes in the name are escaped in the
        // JSON.
        QCOMPARE(QJsonDocument::fromJson(reply.body)["name"].toString(),
                 QStringLiteral("Café \"Desk\""));
    }

    // --- chat messages --------------------------------------------------------------------

    void message_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QString>("entry");   // empty: refused with 500
        QTest::addColumn<QString>("device");  // name the sender is registered under

        QTest::newRow("text only")
            << QByteArray(R"({"text":"hi"})") << QByteArray() << "💬 Unknown: hi"
            << "Unknown";
        QTest::newRow("browser") << QByteArray(R"({"text":"hello","sender":"Web Browser"})")
                                 << QByteArray("application/json") << "💬 Web Browser: hello"
                                 << "Web Browser";
        // A null sender is treated as a missing one, whereas a number as sender, further down,
        // refuses the whole message.
        QTest::newRow("null sender")
            << QByteArray(R"({"text":"x","sender":null})") << QByteArray() << "💬 Unknown: x"
            << "Unknown";
        // The single byte E9 is é in ISO-8859-1 but not valid UTF-8, so this passes only if the
        // body is decoded by the charset in its content type.
        QTest::newRow("latin-1 body")
            << QByteArray("{\"text\":\"caf\xe9\",\"sender\":\"P\"}")
            << QByteArray("application/json; charset=iso-8859-1") << "💬 P: café"
            << "P";
        QTest::newRow("utf-8 by default")
            << QByteArray("{\"text\":\"caf\xc3\xa9 📋\"}") << QByteArray() << "💬 Unknown: café 📋"
            << "Unknown";
        QTest::newRow("malformed") << QByteArray("{\"text\":") << QByteArray() << ""
                                   << "";
        QTest::newRow("not an object") << QByteArray(R"(["hi"])") << QByteArray() << ""
                                       << "";
        // The text is required and must be a JSON string. A missing text and the number 5 are both
        // refused, with nothing converted.
        QTest::newRow("no text") << QByteArray(R"({"sender":"P"})") << QByteArray() << ""
                                 << "";
        QTest::newRow("number text") << QByteArray(R"({"text":5})") << QByteArray() << ""
                                     << "";
        QTest::newRow("number sender")
            << QByteArray(R"({"text":"a","sender":5})") << QByteArray() << ""
            << "";
        QTest::newRow("empty body") << QByteArray() << QByteArray() << ""
                                    << "";
    }

    void message() {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, entry);
        QFETCH(QString, device);
        startServer();

        HeaderFields headers;
        // Rows without a type add no content-type header here, which is how the UTF-8 default gets
        // tested.
        if (!contentType.isEmpty()) headers.append({"content-type", contentType});
        const HttpReply reply = server->request("POST", "/message", body, headers, "127.0.0.6");
        if (entry.isEmpty()) {
            QCOMPARE(reply.status, 500);
            QCOMPARE(reply.text(), QStringLiteral("Internal Server Error"));
            // A refused message must leave no trace: the body is checked before anything is added
            // to the history.
            QVERIFY(history().isEmpty());
            QVERIFY(server->state().devices().devices().isEmpty());
            return;
        }
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.text(), QStringLiteral("Message received"));
        QCOMPARE(history(), QStringList{entry});
        server->state().pairingRequests()->allow("127.0.0.6");  // consent step
        QCOMPARE(server->state().devices().devices(),
                 QList<DeviceRecord>({{device, "127.0.0.6", "mobile"}}));
    }

    void messagesNewestFirstAndSenderKept() {
        startServer();
        QCOMPARE(server->request("POST", "/message", R"({"text":"one","sender":"A"})").status, 200);
        server->state().pairingRequests()->allow("127.0.0.1");  // consent step
        QCOMPARE(server->request("POST", "/message", R"({"text":"two","sender":"B"})").status, 200);
        QCOMPARE(history(), QStringList({"💬 B: two", "💬 A: one"}));
        // The second message came from a listed address: no new device, no rename.
        QCOMPARE(server->state().devices().devices(),
                 QList<DeviceRecord>({{"A", "127.0.0.1", "mobile"}}));
    }

    // --- consent and web pages -------------------------------------------------------------

    // A stranger is answered byte for byte as a listed device is; only its record waits for the
    // user's consent.
    void repliesUnchangedByConsent_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("headerName");  // empty: none
        QTest::addColumn<QByteArray>("headerValue");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QByteArray>("contentType");  // empty: none
        QTest::addColumn<QString>("waiting");         // the record left waiting, "name|os"

        QTest::newRow("/connect") << QByteArray("/connect")
                                  << QByteArray(R"({"name":"Pixel","os":"android"})")
                                  << QByteArray() << QByteArray()
                                  << "{\"name\":\"Test Desk\",\"os\":\"" + osTag().toUtf8() + "\"}"
                                  << QByteArray("application/json") << "Pixel|android";
        QTest::newRow("/message") << QByteArray("/message")
                                  << QByteArray(R"({"text":"hi","sender":"Pixel"})")
                                  << QByteArray("content-type") << QByteArray("application/json")
                                  << QByteArray("Message received") << QByteArray()
                                  << "Pixel|mobile";
        // An upload names its file in a header but gives no sender, so the waiting record gets the
        // stand-by name "Connected Device".
        QTest::newRow("/upload") << QByteArray("/upload") << QByteArray("file body")
                                 << QByteArray("x-file-name") << QByteArray("a.txt")
                                 << QByteArray("File uploaded successfully") << QByteArray()
                                 << "Connected Device|mobile";
    }

    void repliesUnchangedByConsent() {
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, headerName);
        QFETCH(QByteArray, headerValue);
        QFETCH(QByteArray, reply);
        QFETCH(QByteArray, contentType);
        QFETCH(QString, waiting);
        startServer();
        server->state().devices().addIfUnknown({"Listed", "127.0.0.21", "linux"});
        HeaderFields headers;
        if (!headerName.isEmpty()) headers.emplaceBack(headerName, headerValue);

        const HttpReply stranger = server->request("POST", target, body, headers, "127.0.0.20");
        const HttpReply listed = server->request("POST", target, body, headers, "127.0.0.21");
        for (const HttpReply& answer : {stranger, listed}) {
            QCOMPARE(answer.status, 200);
            QCOMPARE(answer.body, reply);
            // header() gives no value when the header is absent, so a row with an empty type fails
            // if the reply has a content type at all.
            QCOMPARE(answer.header("content-type"),
                     contentType.isEmpty() ? std::nullopt : std::optional(contentType));
        }
        // Compares every header, so a difference in one that the loop above does not name would
        // show too.
        QCOMPARE(stranger.headers, listed.headers);

        QCOMPARE(server->state().devices().devices(),
                 QList<DeviceRecord>({{"Listed", "127.0.0.21", "linux"}}));
        // "Pixel|android" splits into the name and the system; the address between them in the
        // record is the stranger's.
        const QStringList parts = waiting.split('|');
        QCOMPARE(server->state().pairingRequests()->waiting(),
                 QList<DeviceRecord>({{parts[0], "127.0.0.20", parts[1]}}));
    }

    // What a web page could make the user's browser send is refused whatever the route; the
    // share page's own requests and peers pass.
    void webPagesRefused_data() {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("host");    // "{port}" stands for the server's port
        QTest::addColumn<QByteArray>("origin");  // empty: none
        QTest::addColumn<int>("status");

        const QByteArray own = "127.0.0.1:{port}";
        // The Host is the server's own but the Origin is another site, which gives 403. The same
        // holds for each POST route and for a preflight.
        QTest::newRow("cross-site pairing") << QByteArray("POST") << QByteArray("/connect") << own
                                            << QByteArray("http://evil.example") << 403;
        QTest::newRow("cross-site message") << QByteArray("POST") << QByteArray("/message") << own
                                            << QByteArray("http://evil.example") << 403;
        QTest::newRow("cross-site upload") << QByteArray("POST") << QByteArray("/upload") << own
                                           << QByteArray("http://evil.example") << 403;
        QTest::newRow("cross-site preflight") << QByteArray("OPTIONS") << QByteArray("/connect")
                                              << own << QByteArray("http://evil.example") << 403;
        QTest::newRow("rebound share page")
            << QByteArray("GET") << QByteArray("/") << QByteArray("evil.example:{port}")
            << QByteArray() << 421;
        // Origin and Host agree with each other here, but the Host is not one of this server's
        // names. The answer is 421, not 403, so the Host check decides.
        QTest::newRow("rebound download")
            << QByteArray("GET") << QByteArray("/download/secret.txt")
            << QByteArray("evil.example:{port}") << QByteArray("http://evil.example:{port}") << 421;
        // The host name is set to "deskbox" below. A Host of "DeskBox.local" matches it, so letter
        // case does not count and the ".local" ending is accepted.
        QTest::newRow("share page by this computer's name")
            << QByteArray("GET") << QByteArray("/download/secret.txt")
            << QByteArray("DeskBox.local:{port}") << QByteArray() << 200;
        QTest::newRow("share page's own message")
            << QByteArray("POST") << QByteArray("/message") << own
            << QByteArray("http://127.0.0.1:{port}") << 200;
        // The server's own origin passes the check, but no route takes OPTIONS, so the ordinary
        // 404 follows instead of a 403.
        QTest::newRow("same-origin preflight stays unanswered")
            << QByteArray("OPTIONS") << QByteArray("/connect") << own
            << QByteArray("http://127.0.0.1:{port}") << 404;
    }

    void webPagesRefused() {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, host);
        QFETCH(QByteArray, origin);
        QFETCH(int, status);
        server = std::make_unique<EndpointServer>(
            [](TestServices& fakes) { fakes.services.hostName = QStringLiteral("deskbox"); });
        QVERIFY(server->start());
        QVERIFY(QDir().mkpath(server->receivedDir()));
        // Gives the allowed download something to return with 200, and the refused ones a word
        // that must not appear in their reply.
        QFile secret(server->receivedDir() + QStringLiteral("/secret.txt"));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("secret");
        secret.close();

        const QByteArray port = QByteArray::number(server->port());
        // The port is known only after start(), so the tables hold "{port}" and the number is
        // filled in here, in this row's copy.
        HeaderFields headers{{"host", host.replace("{port}", port)}};
        if (!origin.isEmpty()) headers.emplaceBack("origin", origin.replace("{port}", port));
        QByteArray body;
        // An upload needs a file name header, while one JSON body serves both /connect and
        // /message. Each POST would thus be acceptable if its Host and Origin were.
        if (target == "/upload") {
            body = "x";
            headers.emplaceBack("x-file-name", "dropped.txt");
        } else if (method == "POST") {
            body = R"({"text":"hi","sender":"Page"})";
        }
        const HttpReply reply = server->request(method, target, body, headers, "127.0.0.20");

        QCOMPARE(reply.status, status);
        if (status == 403) QCOMPARE(reply.text(), QStringLiteral("Forbidden"));
        // Beyond the status, a refusal must have no side effects: no history entry, no waiting
        // device and no file, which shows that the route's own work did not run.
        if (status == 403 || status == 421) {
            QVERIFY(!reply.body.contains("secret"));
            QVERIFY(history().isEmpty());
            QCOMPARE(server->state().pairingRequests()->count(), 0);
            QVERIFY(!QFile::exists(server->receivedDir() + QStringLiteral("/dropped.txt")));
        }
    }

    // A text over 1 MiB is refused, whether its length is declared or only shows while it
    // arrives; nothing is recorded.
    void oversizedTextIsRefused_data() {
        QTest::addColumn<QByteArray>("route");
        QTest::addColumn<bool>("chunked");
        QTest::newRow("message") << QByteArray("/message") << false;
        QTest::newRow("message, chunked") << QByteArray("/message") << true;
        QTest::newRow("clipboard") << QByteArray("/clipboard") << false;
        QTest::newRow("clipboard, chunked") << QByteArray("/clipboard") << true;
    }

    void oversizedTextIsRefused() {
        QFETCH(QByteArray, route);
        QFETCH(bool, chunked);
        startServer();
        // /clipboard answers 403 to an address that is not listed, which would hide the 413 this
        // test is after.
        server->state().devices().addIfUnknown({"Pixel", "127.0.0.1", "android"});
        // The text alone is exactly 1 MiB. The JSON around it adds 24 bytes, so the body is
        // 1048600 bytes against a limit of 1048576: the whole body counts, not just the text.
        const QByteArray text(1024 * 1024, 'x');
        const QByteArray body = "{\"sender\":\"P\",\"text\":\"" + text + "\"}";
        HeaderFields headers;
        if (chunked)
            headers.append(std::pair<QByteArray, QByteArray>("transfer-encoding", "chunked"));
        // The chunks are 4096 and 1044504 bytes, each below 1 MiB. The limit is passed by their
        // sum, so the server has to add up what arrives.
        const HttpReply reply = server->request(
            "POST", route, chunked ? chunkedBody({body.left(4096), body.mid(4096)}) : body,
            headers);
        QCOMPARE(reply.status, 413);
        QVERIFY(history().isEmpty());
        QVERIFY(server->fakes.clipboard->written.isEmpty());

        // Just within the limit is fine.
        const QByteArray within =
            "{\"sender\":\"P\",\"text\":\"" + QByteArray(1024 * 1024 - 24, 'y') + "\"}";
        // 24 bytes of JSON plus 1048576 - 24 letters come to exactly 1 MiB, and the 200 below
        // shows that the limit itself is still allowed.
        QCOMPARE(within.size(), 1024 * 1024);
        QCOMPARE(server->request("POST", route, within).status, 200);
        // One entry, from the accepted request; the refused one before it added nothing.
        QCOMPARE(history().size(), 1);
    }

    // One address adds at most so much to the history per minute; others are not held up.
    void historyQuotaPerAddress() {
        startServer();
        int accepted = 0;
        // Ten more than the quota: 120 requests get 200 and the other ten 429. The sums hold as
        // long as the loop finishes within the minute the quota covers.
        for (int i = 0; i < 130; ++i) {
            const HttpReply reply = server->request(
                "POST", "/message", R"({"text":"hi","sender":"A"})", {}, "127.0.0.2");
            if (reply.status == 200)
                ++accepted;
            else
                QCOMPARE(reply.status, 429);
        }
        QCOMPARE(accepted, 120);
        QCOMPARE(history().size(), 120);
        QCOMPARE(
            server->request("POST", "/message", R"({"text":"hi","sender":"B"})", {}, "127.0.0.3")
                .status,
            200);
        QCOMPARE(history().size(), 121);
    }

    // --- clipboard ------------------------------------------------------------------------

    void clipboardFromUnknownAddressIsRefused() {
        startServer();
        server->state().devices().addIfUnknown({"Phone", "127.0.0.2", "android"});
        const HttpReply reply =
            server->request("POST", "/clipboard", R"({"text":"secret","sender":"X"})");
        QCOMPARE(reply.status, 403);
        QCOMPARE(reply.text(), QStringLiteral("Forbidden"));
        QVERIFY(server->fakes.clipboard->written.isEmpty());
        // The text is not even remembered as seen, so the refusal comes before the first step that
        // changes the state.
        QVERIFY(!server->state().lastClipboardText());
        QVERIFY(server->state().recentClipboards().isEmpty());
        QVERIFY(history().isEmpty());
        QVERIFY(server->fakes.notifier->shown.isEmpty());
        QCOMPARE(server->state().devices().devices().size(), 1);  // not registered either
    }

    void clipboard_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("text");  // what lands on the clipboard; empty: nothing
        QTest::addColumn<QString>("notice");

        const QString thirty(30, QLatin1Char('x'));
        QTest::newRow("named sender")
            << QByteArray(R"({"text":"hello","sender":"Pixel","auto":true})") << "Pixel"
            << "hello"
            << "📋 Copied from Pixel: \"hello\" (Ready to paste!)";
        QTest::newRow("default sender") << QByteArray(R"({"text":"hi"})") << "Remote Device"
                                        << "hi"
                                        << "📋 Copied from Remote Device: \"hi\" (Ready to paste!)";
        // A number as sender is turned into text here, while /message refuses it.
        QTest::newRow("sender in text form") << QByteArray(R"({"text":"hi","sender":7})") << "7"
                                             << "hi"
                                             << "📋 Copied from 7: \"hi\" (Ready to paste!)";
        QTest::newRow("30 units") << QByteArray("{\"text\":\"" + thirty.toUtf8() + "\"}")
                                  << "Remote Device" << thirty
                                  << "📋 Copied from Remote Device: \"" + thirty +
                                         "\" (Ready to paste!)";
        // The cut concerns the notice alone: the clipboard gets all 31 characters, the notice 30
        // and three dots.
        QTest::newRow("31 units") << QByteArray("{\"text\":\"" + thirty.toUtf8() + "y\"}")
                                  << "Remote Device" << thirty + "y"
                                  << "📋 Copied from Remote Device: \"" + thirty +
                                         "...\" (Ready to paste!)";
        // Empty, null and missing text are not errors: the reply is the usual 200 but nothing is
        // copied, remembered or shown.
        QTest::newRow("empty text") << QByteArray(R"({"text":"","sender":"P"})") << "P"
                                    << ""
                                    << "";
        QTest::newRow("null text") << QByteArray(R"({"text":null})") << ""
                                   << ""
                                   << "";
        QTest::newRow("no text") << QByteArray(R"({"sender":"P"})") << "P"
                                 << ""
                                 << "";
    }

    void clipboard() {
        QFETCH(QByteArray, body);
        QFETCH(QString, sender);
        QFETCH(QString, text);
        QFETCH(QString, notice);
        startServer();
        server->state().devices().addIfUnknown({"Pixel", "127.0.0.1:9090", "android"});

        const HttpReply reply = server->request("POST", "/clipboard", body);
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.text(), QStringLiteral("Clipboard updated"));
        if (text.isEmpty()) {
            QVERIFY(server->fakes.clipboard->written.isEmpty());
            QVERIFY(!server->state().lastClipboardText());
            QVERIFY(history().isEmpty());
            QVERIFY(server->fakes.notifier->shown.isEmpty());
            return;
        }
        QCOMPARE(server->fakes.clipboard->written, QStringList{text});
        // Marked as seen, so the clipboard watch does not send it back.
        QCOMPARE(server->state().lastClipboardText(), std::optional<QString>(text));
        QCOMPARE(server->state().recentClipboards(), QStringList{text});
        // The expected entry is built with the program's own function, so this checks the sender
        // and text handed to it, not the wording.
        QCOMPARE(history(), QStringList{history_entry::clipboardFrom(sender, text)});

        const RecordingNotifier& notifier = *server->fakes.notifier;
        // Each copy makes one hide and one show, so a notice still on screen gives way to the new
        // one.
        QCOMPARE(notifier.hideCount, 1);
        QCOMPARE(notifier.shown.size(), 1);
        QCOMPARE(notifier.shown.first().text, notice);
        // QRgb is written as alpha, red, green, blue: FF is fully opaque, followed by 2E, 7D and
        // 32.
        QCOMPARE(notifier.shown.first().background, QRgb(0xFF2E7D32));
        QCOMPARE(notifier.shown.first().duration, std::chrono::milliseconds(2000));
        QCOMPARE(server->state().devices().devices().size(), 1);
    }

    void clipboardFailures_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("clipboardFails");
        QTest::addColumn<bool>("remembered");  // lastClipboardText set before the failure

        QTest::newRow("malformed") << QByteArray("{\"text\"") << false << false;
        QTest::newRow("not an object") << QByteArray("[]") << false << false;
        QTest::newRow("number text") << QByteArray(R"({"text":3})") << false << false;
        // The text is remembered before the write is tried, so it stays remembered when the write
        // fails. The rows above fail while the body is read, before that step.
        QTest::newRow("clipboard busy") << QByteArray(R"({"text":"hi"})") << true << true;
    }

    void clipboardFailures() {
        QFETCH(QByteArray, body);
        QFETCH(bool, clipboardFails);
        QFETCH(bool, remembered);
        startServer();
        server->state().devices().addIfUnknown({"Pixel", "127.0.0.1", "android"});
        server->fakes.clipboard->failWrites = clipboardFails;

        const HttpReply reply = server->request("POST", "/clipboard", body);
        QCOMPARE(reply.status, 500);
        QCOMPARE(reply.text(), QStringLiteral("Internal Server Error"));
        QCOMPARE(server->state().lastClipboardText().has_value(), remembered);
        // History and notice come after the clipboard write, so a failed write leaves neither.
        QVERIFY(history().isEmpty());
        QVERIFY(server->fakes.notifier->shown.isEmpty());
    }

    // Both pages link one stylesheet at an address naming its content: served from there, to be
    // kept by the browser, so the second page loads nothing more.
    void pagesShareOneKeptStylesheet() {
        startServer();
        const QString url = pageStyleUrl();
        // Both pages are checked against the same address; two different links would make the
        // browser load the style twice.
        for (const char* page : {"/", "/remote"}) {
            const HttpReply reply = server->request("GET", page);
            QCOMPARE(reply.status, 200);
            QVERIFY2(reply.text().contains(
                         QStringLiteral("<link rel=\"stylesheet\" href=\"%1\">").arg(url)),
                     page);
        }
        const HttpReply css = server->request("GET", url.toLatin1());
        QCOMPARE(css.status, 200);
        QCOMPARE(css.header("content-type"), std::optional<QByteArray>("text/css; charset=utf-8"));
        // "immutable" tells the browser not to ask again while its copy is fresh. That works
        // because the address names the content, so a changed style gets a new address.
        QVERIFY(css.header("cache-control").value_or(QByteArray()).contains("immutable"));
        QCOMPARE(css.body, pageStyleCss());
        // The comparison above would also pass if both sides were empty; this makes sure there is
        // real style text.
        QVERIFY(css.body.contains("--accent"));
    }

    // --- remote control -------------------------------------------------------------------

    // "/mouse" carries out commands for connected devices only; others change nothing.
    void mouseObeysConnectedDevicesOnly() {
        RemoteFixture remote;
        server = std::make_unique<EndpointServer>(
            [&](TestServices& fakes) { fakes.services.makeRemote = remoteControlOn(remote); });
        QVERIFY(server->start());
        // Sent before any device is listed, from the default address 127.0.0.1. The same request
        // succeeds below once that address is on the list.
        HttpReply reply = server->request("POST", "/mouse", R"({"action":"esc"})");
        QCOMPARE(reply.status, 403);
        QCOMPARE(reply.text(), QStringLiteral("Forbidden"));
        QVERIFY(remote.input->events().isEmpty());

        // Known with a port in the list: the bare sender address matches.
        server->state().devices().addIfUnknown({"Pixel", "127.0.0.1:9090", "android"});
        reply = server->request("POST", "/mouse", R"({"action":"esc"})");
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.text(), QStringLiteral("OK"));
        // One "esc" gives two events for key 27, in this order. takeEvents() also empties the
        // record, so the last check in this test sees new events only.
        QCOMPARE(remote.input->takeEvents(), QStringList({"key 27 0", "key 27 2"}));

        // Another loopback address is another device.
        reply = server->request("POST", "/mouse", R"({"action":"esc"})", {}, "127.0.0.2");
        QCOMPARE(reply.status, 403);
        QVERIFY(remote.input->events().isEmpty());
    }

    // A remote page already open hears at once when its phone is allowed or forgotten, and a
    // forgotten phone's held button goes up: the page's word goes out while the list changes,
    // before the event loop turns again, not at the next look.
    void openRemotePageFollowsTheDeviceList() {
        RemoteFixture remote;
        server = std::make_unique<EndpointServer>(
            [&](TestServices& fakes) { fakes.services.makeRemote = remoteControlOn(remote); });
        QVERIFY(server->start());
        QTcpSocket page;
        page.connectToHost(QHostAddress::LocalHost, server->port());
        QVERIFY(page.waitForConnected(10000));
        page.write(QStringLiteral("GET /remote HTTP/1.1\r\nHost: 127.0.0.1:%1\r\n"
                                  "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                                  "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                  "Sec-WebSocket-Version: 13\r\n\r\n")
                       .arg(server->port())
                       .toLatin1());
        QByteArray heard;
        // QTRY_VERIFY repeats the expression while the event loop runs, which the server needs to
        // answer, as it lives in this process. Each try adds the new bytes to heard; the handshake
        // reply comes first, so only the end is compared.
        QTRY_VERIFY((heard += page.readAll()).endsWith(serverFrame("NOT_ALLOWED")));

        // Blocking reads from here on: only this socket is waited for, nothing else runs.
        const auto nextWord = [&page] {
            // On a timeout this gives an empty array, so the comparison fails instead of waiting
            // for ever.
            return page.waitForReadyRead(10000) ? page.readAll() : QByteArray();
        };
        server->state().devices().addIfUnknown({"Web Browser", "127.0.0.1", "web"});
        QCOMPARE(nextWord(), serverFrame("ALLOWED"));

        page.write(pageFrame("LDOWN"));
        // Turns the event loop so that the frame leaves the page's socket and the server reads it;
        // write() has only queued it.
        QTRY_COMPARE(remote.input->events().size(), 1);
        // A separate fixture shows which events letting go of the left button makes, so the
        // expected list follows the controller and is not written out here.
        RemoteFixture reference;
        reference.makeController()->leftUp();
        const QStringList leftUp = reference.input->takeEvents();
        // Drops the recorded press. What is taken after the removal is then just what the removal
        // caused.
        remote.input->takeEvents();

        server->state().devices().removeAt(0);
        // Read straight after removeAt(), with no event loop in between: the button must have gone
        // up during that call.
        QCOMPARE(remote.input->takeEvents(), leftUp);
        QCOMPARE(nextWord(), serverFrame("NOT_ALLOWED"));
    }

    // The route table outlives a closed home screen: from then on nobody is known.
    void mouseRefusesAllOnceStateIsGone() {
        RemoteFixture remote;
        TestServices fakes = makeTestServices();
        fakes.services.makeRemote = remoteControlOn(remote);
        // The state holds its remote control alone: it goes with the state.
        auto state = std::make_unique<HomeScreenState>(fakes.services);
        // The sender is listed before the state goes, so the 403 below comes from the missing
        // state and not from an unknown address.
        state->devices().addIfUnknown({"Pixel", "127.0.0.1", "android"});
        // The router is given a plain pointer but is used after the state is destroyed, so its
        // routes must notice that the state has gone and not follow the pointer.
        const http::Router router = buildRouteTable(state.get());
        state.reset();

        // Refused before the body is read, so the request needs none.
        http::Request request;
        request.method = "POST";
        request.target = request.path = "/mouse";
        request.remoteAddress = QStringLiteral("127.0.0.1");
        // dispatch() is a coroutine; waitFor runs it to its end, so the request passes through the
        // routes without a socket.
        const http::Response response = QCoro::waitFor(router.dispatch(request));
        QCOMPARE(response.status, 403);
        QVERIFY(remote.input->events().isEmpty());
    }
};

QTEST_GUILESS_MAIN(EndpointRoutesTest)
#include "tst_endpoint_routes.moc"
