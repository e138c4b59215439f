#include "http/http_connection.h"

#include "http/body_stream.h"
#include "http/connection_book.h"
#include "http/http_half_close.h"
#include "http/io_worker.h"

#include <QFile>
#include <QSocketNotifier>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/status.hpp>

#include <atomic>
#include <cstring>
#include <limits>

namespace beamlet::http {

namespace beast = boost::beast;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Answers with a body up to this size go out in the same write as their header.
constexpr qsizetype kInlineBody = 64 * 1024;
// Chunk buffers a connection keeps for reuse: enough to cover a file writer's queue.
constexpr std::size_t kChunkPoolSize = 24;
// A file body is read from disk in pieces of this size.
constexpr qint64 kFileChunk = 256 * 1024;
// The socket's send queue is kept below this while streaming a body.
constexpr qint64 kSendQueueLimit = 1024 * 1024;
// An unread rest of a request body up to this size is read and dropped to keep the connection;
// a longer rest closes the connection after the answer.
constexpr quint64 kDrainLimit = 1024 * 1024;
// After an answer that closes the connection, what the peer still sends is read and dropped
// for at most this long, so that it sees the answer rather than a reset.
constexpr auto kLinger = 2s;
// The input buffer a request header starts with; it grows up to the header limit when needed.
constexpr qsizetype kHeaderBuffer = 16 * 1024;
// A body that keeps arriving faster than it is written could be read on and on without the loop
// getting a turn; after this long the reader lets the other events go first.
constexpr auto kBodySlice = 5ms;
// How often a body read on its own thread reports its progress.
constexpr auto kStreamProgressInterval = 100ms;

QByteArray reasonPhrase(int status) {
    const auto known = beast::http::int_to_status(static_cast<unsigned>(status));
    if (known == beast::http::status::unknown) return "Unknown";
    const auto reason = beast::http::obsolete_reason(known);
    return QByteArray(reason.data(), static_cast<qsizetype>(reason.size()));
}

bool isSafeHeaderText(const QByteArray& text) {
    return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
}

QByteArray toBytes(beast::string_view text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::chrono::milliseconds roundUp(Clock::duration duration) {
    return std::max(1ms, std::chrono::ceil<std::chrono::milliseconds>(duration));
}

}  // namespace

struct HttpConnection::Parser {
    beast::http::request_parser<beast::http::buffer_body> parser;
};

// Suspends until the next event of the kind named (or the timer); callers re-check the state
// afterwards.
struct HttpConnection::Wakeup {
    HttpConnection* connection;
    Waiting what;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept {
        connection->m_waiter = waiter;
        connection->m_waitingFor = what;
    }
    void await_resume() const noexcept {
        connection->m_waitingFor = Waiting::Nothing;
        connection->m_sliceStart = Clock::now();
    }
};

std::shared_ptr<HttpConnection> HttpConnection::start(tcp::Descriptor socket,
                                                      const QString& address,
                                                      std::shared_ptr<const Handler> handler,
                                                      const ServerLimits& limits,
                                                      std::shared_ptr<ConnectionBook> book) {
    auto connection =
        std::make_shared<HttpConnection>(socket, address, std::move(handler), limits, book);
    serve(connection);  // runs on its own; the task keeps the connection alive
    return connection;
}

HttpConnection::HttpConnection(tcp::Descriptor socket, const QString& address,
                               std::shared_ptr<const Handler> handler, const ServerLimits& limits,
                               std::shared_ptr<ConnectionBook> book)
    : m_socket(socket),
      m_handler(std::move(handler)),
      m_limits(limits),
      m_remoteAddress(address),
      m_book(std::move(book)),
      m_pace(limits.minBodyRate, limits.bodyRateWindow) {
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, &m_context, [this] {
        m_timedOut = true;
        wakeNow();
    });
    // Each notifier is on only while it is needed: a readable socket nobody reads would keep
    // the loop busy. The read notifier stays on from one wait to the next, though, since every
    // switch costs the loop a wake-up; it goes off when it fires with nobody reading.
    m_readable = std::make_unique<QSocketNotifier>(m_socket, QSocketNotifier::Read);
    m_readable->setEnabled(false);
    QObject::connect(m_readable.get(), &QSocketNotifier::activated, &m_context, [this] {
        if (m_waitingFor == Waiting::Readable) {
            wakeNow();
        } else {
            m_readable->setEnabled(false);
        }
    });
    m_writable = std::make_unique<QSocketNotifier>(m_socket, QSocketNotifier::Write);
    m_writable->setEnabled(false);
    QObject::connect(m_writable.get(), &QSocketNotifier::activated, &m_context, [this] {
        flushOutput();
        if (m_writable && m_out.empty()) m_writable->setEnabled(false);
        if (m_waitingFor == Waiting::Written || m_broken) wakeNow();
    });
}

HttpConnection::~HttpConnection() {
    closeSocket();
}

void HttpConnection::enter(Phase phase) {
    if (m_phase == Phase::Closed) return;
    m_phase = phase;
    m_phaseSince = Clock::now();
}

void HttpConnection::closeSocket() {
    // The notifiers go before the descriptor they watch.
    m_readable.reset();
    m_writable.reset();
    if (m_socket != tcp::kNoDescriptor) {
        // A thread reading the body may still be using the socket: it closes it when done.
        if (m_stream) {
            m_stream->closeSocket();
        } else {
            tcp::close(m_socket);
        }
    }
    m_socket = tcp::kNoDescriptor;
    m_out.clear();
    m_outOffset = 0;
    m_outBytes = 0;
    // The slot is free as soon as the socket is gone: a newcomer may take it at once.
    if (m_book && std::exchange(m_counted, false)) m_book->release(m_remoteAddress);
    m_phase = Phase::Closed;
}

void HttpConnection::handOver(const std::function<void(std::intptr_t, QByteArray)>& takeOver) {
    disarmTimer();
    m_readable.reset();
    m_writable.reset();
    QByteArray buffered;
    if (m_inEnd > m_inBegin) buffered = QByteArray(m_in.get() + m_inBegin, m_inEnd - m_inBegin);
    m_inBegin = m_inEnd = 0;
    releaseIdleInput();
    const tcp::Descriptor socket = std::exchange(m_socket, tcp::kNoDescriptor);
    // The slot goes with the HTTP side: the new protocol keeps its own count.
    closeSocket();
    takeOver(socket, std::move(buffered));
}

void HttpConnection::abort() {
    m_aborted = true;
    closeSocket();
    wakeLater();
}

bool HttpConnection::connected() const {
    return !m_aborted && !m_broken && m_socket != tcp::kNoDescriptor;
}

void HttpConnection::wakeNow() {
    if (auto waiter = std::exchange(m_waiter, nullptr)) waiter.resume();
}

void HttpConnection::wakeLater() {
    QMetaObject::invokeMethod(
        &m_context, [this] { wakeNow(); }, Qt::QueuedConnection);
}

void HttpConnection::armTimer(std::chrono::milliseconds timeout) {
    m_timedOut = false;
    m_timer.start(timeout);
}

void HttpConnection::disarmTimer() {
    m_timer.stop();
    m_timedOut = false;
}

void HttpConnection::write(QByteArray bytes) {
    if (!connected() || bytes.isEmpty()) return;
    qsizetype taken = 0;
    if (m_out.empty()) {
        const std::int64_t sent = tcp::send(m_socket, bytes.constData(), bytes.size());
        if (sent == tcp::kFailed) {
            m_broken = true;
            return;
        }
        if (sent == bytes.size()) return;
        taken = sent > 0 ? qsizetype(sent) : 0;
        m_outOffset = taken;
    }
    m_outBytes += bytes.size() - taken;
    m_out.push_back(std::move(bytes));
    m_writable->setEnabled(true);
}

void HttpConnection::flushOutput() {
    while (!m_out.empty() && connected()) {
        const QByteArray& front = m_out.front();
        const std::int64_t sent =
            tcp::send(m_socket, front.constData() + m_outOffset, front.size() - m_outOffset);
        if (sent == tcp::kFailed) {
            m_broken = true;
            m_out.clear();
            m_outOffset = 0;
            m_outBytes = 0;
            return;
        }
        if (sent == tcp::kWouldBlock) return;
        m_outBytes -= sent;
        m_outOffset += qsizetype(sent);
        if (m_outOffset < front.size()) return;  // the kernel's buffer is full
        m_out.pop_front();
        m_outOffset = 0;
    }
}

QCoro::Task<> HttpConnection::serve(std::shared_ptr<HttpConnection> self) {
    try {
        co_await self->run();
        // A peer that stopped sending still gets the rest of its last answer.
        if (self->connected() && self->m_outBytes > 0) co_await self->waitWritten(0);
    } catch (...) {
        // Nothing a peer sends may end the program; the connection is dropped below.
    }
    self->disarmTimer();
    self->closeSocket();
}

void HttpConnection::ensureInput(qsizetype capacity) {
    if (m_inCapacity >= capacity) return;
    // Not zero-filled: only what the socket writes is ever read.
    std::unique_ptr<char[]> larger(new char[std::size_t(capacity)]);
    const qsizetype held = m_inEnd - m_inBegin;
    if (held > 0) std::memcpy(larger.get(), m_in.get() + m_inBegin, std::size_t(held));
    m_in = std::move(larger);
    m_inCapacity = capacity;
    m_inBegin = 0;
    m_inEnd = held;
}

void HttpConnection::releaseIdleInput() {
    if (m_inBegin != m_inEnd) return;
    m_in.reset();
    m_inCapacity = 0;
    m_inBegin = m_inEnd = 0;
}

QCoro::Task<HttpConnection::Received> HttpConnection::receive(bool forBody) {
    // A chunked body is read in large pieces; a header in small ones, growing to its limit.
    ensureInput(forBody ? std::max<qsizetype>(m_limits.socketReadBuffer, kHeaderBuffer)
                        : kHeaderBuffer);
    if (m_inBegin == m_inEnd) {
        m_inBegin = m_inEnd = 0;
    } else if (m_inBegin > 0 && m_inEnd == m_inCapacity) {
        std::memmove(m_in.get(), m_in.get() + m_inBegin,
                     static_cast<std::size_t>(m_inEnd - m_inBegin));
        m_inEnd -= m_inBegin;
        m_inBegin = 0;
    }
    if (m_inEnd == m_inCapacity) {
        const qsizetype headerRoom = m_limits.maxHeaderBytes + 1;
        if (forBody || m_inCapacity >= headerRoom) co_return Received::BufferFull;
        ensureInput(std::min(m_inCapacity * 4, headerRoom));
    }
    qint64 count = 0;
    const Received received =
        co_await readInto(m_in.get() + m_inEnd, m_inCapacity - m_inEnd, forBody, count);
    m_inEnd += count;
    co_return received;
}

QCoro::Task<HttpConnection::Received> HttpConnection::readInto(char* data, qint64 capacity,
                                                               bool forBody, qint64& count) {
    count = 0;
    std::optional<Clock::time_point> stallDeadline;
    for (;;) {
        if (!connected() || m_peerDone) co_return Received::Closed;
        const std::int64_t read = tcp::receive(m_socket, data, capacity);
        if (read > 0) {
            count = read;
            if (forBody && Clock::now() - m_sliceStart > kBodySlice) {
                wakeLater();
                co_await Wakeup{this, Waiting::Nothing};
            }
            if (forBody) {
                disarmTimer();
                m_pace.arrived(read);
            }
            co_return Received::Data;
        }
        if (read == 0) {
            m_peerDone = true;
            co_return Received::Closed;
        }
        if (read == tcp::kFailed) {
            m_broken = true;
            co_return Received::Closed;
        }

        if (!forBody) {
            // The header's time is the caller's timer.
            if (m_timedOut) co_return Received::TimedOut;
            // An idle connection holds no input buffer while it waits.
            if (data == m_in.get() && m_inBegin == m_inEnd) releaseIdleInput();
            m_readable->setEnabled(true);
            co_await Wakeup{this, Waiting::Readable};
            if (!m_in && connected()) {
                ensureInput(kHeaderBuffer);
                data = m_in.get();
                capacity = m_inCapacity;
            }
            continue;
        }
        // A body: the stall time and the minimum rate. Only time spent waiting for the peer
        // counts, not time the handler spends elsewhere (a slow disk holds the sender back).
        const Clock::time_point now = Clock::now();
        if (!stallDeadline) stallDeadline = now + m_limits.bodyStallTimeout;
        if (now >= *stallDeadline) co_return Received::TimedOut;
        Clock::duration wait = *stallDeadline - now;
        if (const std::optional<Clock::duration> spanLeft = m_pace.waitLeft()) {
            if (*spanLeft <= Clock::duration::zero()) co_return Received::TooSlow;
            wait = std::min(wait, *spanLeft);
        }
        armTimer(roundUp(wait));
        m_readable->setEnabled(true);
        co_await Wakeup{this, Waiting::Readable};
        m_pace.waited(Clock::now() - now);
    }
}

QCoro::Task<> HttpConnection::run() {
    // Conditions take their co_await result from a variable: GCC 12 miscompiles a co_await that
    // suspends inside an if/while/switch condition.
    for (bool firstRequest = true;; firstRequest = false) {
        const bool haveRequest = co_await readHeader(firstRequest);
        if (!haveRequest) co_return;
        enter(Phase::Busy);
        auto& parser = m_parser->parser;
        const auto& message = parser.get();

        Request request;
        request.method = toBytes(message.method_string()).toUpper();
        request.target = toBytes(message.target());
        const qsizetype query = request.target.indexOf('?');
        request.path = query < 0 ? request.target : request.target.left(query);
        for (const auto& field : message) {
            request.headers.add(toBytes(field.name_string()), toBytes(field.value()));
        }
        if (!framingIsValid(request.headers)) {
            // The body's end cannot be told reliably, so neither can the next request's start.
            co_await rejectAndClose(400, QStringLiteral("Bad Request"));
            co_return;
        }
        request.remoteAddress = m_remoteAddress;
        m_bodyOpen = !parser.is_done();
        m_bodyLeft.reset();
        if (m_bodyOpen && !parser.chunked() && parser.content_length()) {
            m_bodyLeft = *parser.content_length();
        }
        m_bodyFailed = false;
        m_bodyMalformed = false;
        m_pace.restart();
        const auto expect = request.headers.value("expect");
        m_continuePending = m_bodyOpen && message.version() >= 11 && expect &&
                            expect->trimmed().compare("100-continue", Qt::CaseInsensitive) == 0;
        if (m_bodyOpen) request.body = this;
        const bool headRequest = request.method == "HEAD";
        const unsigned version = message.version();
        bool keepAlive = parser.keep_alive();

        Response response;
        try {
            response = co_await (*m_handler)(request);
        } catch (...) {
            response = Response::text(500, QStringLiteral("Internal Server Error"));
        }
        request.body = nullptr;
        if (!connected()) co_return;

        // A body the handler left unread: a short rest is read and dropped after the answer,
        // anything else (or a body the peer has not been invited to send) ends the connection.
        bool drainAfterAnswer = false;
        if (m_bodyMalformed) {
            // Whatever the handler made of it, the request itself was bad.
            response = Response::text(400, QStringLiteral("Bad Request"));
            keepAlive = false;
        } else if (m_bodyFailed) {
            keepAlive = false;
        } else if (!bodyComplete()) {
            std::optional<quint64> remaining = m_bodyLeft;
            if (!remaining && parser.content_length_remaining()) {
                remaining = *parser.content_length_remaining();
            }
            if (keepAlive && !m_continuePending && remaining && *remaining <= kDrainLimit) {
                drainAfterAnswer = true;
            } else {
                keepAlive = false;
            }
        }
        m_continuePending = false;

        const bool upgrade = response.status == 101 && response.takeOver && !headRequest &&
                             version >= 11 && !m_bodyOpen;
        if (response.status == 101 && !upgrade) {
            response = Response::text(400, QStringLiteral("Bad Request"));
            keepAlive = false;
        }
        const bool answered = co_await writeResponse(response, headRequest, keepAlive, version);
        if (!answered) co_return;
        if (upgrade) {
            handOver(response.takeOver);
            co_return;
        }
        if (drainAfterAnswer) {
            const bool drained = co_await discardBody();
            if (!drained) keepAlive = false;
        }
        m_bodyOpen = false;
        m_chunkPool.clear();
        m_overflowChunk.clear();
        if (!keepAlive) {
            co_await closeGracefully();
            co_return;
        }
        // Pipelined requests must not pile up answers the peer does not read.
        const bool flushed = co_await waitWritten(kSendQueueLimit);
        if (!flushed) co_return;
    }
}

bool HttpConnection::framingIsValid(const HeaderList& headers) {
    // A request with Transfer-Encoding is framed by it alone, and only when its last coding is
    // "chunked" (RFC 9112, 6.1 and 6.3).
    QList<QByteArray> codings;
    bool hasTransferEncoding = false;
    bool hasContentLength = false;
    for (const auto& [name, value] : headers.fields()) {
        if (name.compare("transfer-encoding", Qt::CaseInsensitive) == 0) {
            hasTransferEncoding = true;
            for (const QByteArray& coding : value.split(',')) {
                const QByteArray trimmed = coding.trimmed();
                if (!trimmed.isEmpty()) codings.append(trimmed);
            }
        } else if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            hasContentLength = true;
        }
    }
    if (!hasTransferEncoding) return true;
    return !hasContentLength && !codings.isEmpty() &&
           codings.back().compare("chunked", Qt::CaseInsensitive) == 0;
}

QCoro::Task<bool> HttpConnection::readHeader(bool firstRequest) {
    m_parser = std::make_unique<Parser>();
    auto& parser = m_parser->parser;
    parser.header_limit(static_cast<std::uint32_t>(
        std::min<qsizetype>(m_limits.maxHeaderBytes, std::numeric_limits<std::uint32_t>::max())));
    // The body size is the handler's business; none is too large for streaming.
    parser.body_limit(std::numeric_limits<std::uint64_t>::max());

    // A new connection must send its request within the header time; a kept-alive one may stay
    // quiet for the idle time, and from its first byte on has the header time to finish.
    bool started = firstRequest || m_inEnd > m_inBegin;
    armTimer(started ? m_limits.headerTimeout : m_limits.idleTimeout);
    if (!firstRequest) enter(started ? Phase::Header : Phase::Idle);
    for (;;) {
        if (m_inEnd > m_inBegin) {
            if (!started) {
                started = true;
                armTimer(m_limits.headerTimeout);
                enter(Phase::Header);
            }
            beast::error_code error;
            const std::size_t used =
                parser.put(boost::asio::const_buffer(m_in.get() + m_inBegin,
                                                     static_cast<std::size_t>(m_inEnd - m_inBegin)),
                           error);
            m_inBegin += static_cast<qsizetype>(used);
            if (parser.is_header_done()) {
                disarmTimer();
                co_return true;
            }
            if (error == beast::http::error::header_limit) {
                co_await rejectAndClose(431, QStringLiteral("Request Header Fields Too Large"));
                co_return false;
            }
            if (error && error != beast::http::error::need_more) {
                co_await rejectAndClose(400, QStringLiteral("Bad Request"));
                co_return false;
            }
        }
        const Received received = co_await receive(false);
        switch (received) {
            case Received::Data:
                break;
            case Received::BufferFull:
                co_await rejectAndClose(431, QStringLiteral("Request Header Fields Too Large"));
                co_return false;
            case Received::TimedOut:
                if (started && m_inEnd > m_inBegin) {
                    co_await rejectAndClose(408, QStringLiteral("Request Timeout"));
                }
                co_return false;
            case Received::TooSlow:
            case Received::Closed:
                co_return false;
        }
    }
}

QCoro::Task<std::optional<QByteArray>> HttpConnection::next() {
    const auto self = shared_from_this();
    if (m_aborted) throw ConnectionError("Connection closed");
    if (m_bodyFailed) throw ConnectionError("Request body unavailable");
    if (!m_bodyOpen || !m_parser || bodyComplete()) co_return std::nullopt;
    if (m_waiter) throw ConnectionError("Request body read twice at once");
    auto& parser = m_parser->parser;

    if (m_continuePending) {
        m_continuePending = false;
        write("HTTP/1.1 100 Continue\r\n\r\n");
    }
    if (m_bodyLeft) {
        // A body framed by content-length is the next bytes as they are: they go from the socket
        // straight into the chunk, sparing the parser's copy of every byte.
        const qint64 wanted = static_cast<qint64>(
            std::min<quint64>(*m_bodyLeft, static_cast<quint64>(m_limits.socketReadBuffer)));
        QByteArray& chunk = chunkBuffer(wanted);
        qint64 count = 0;
        if (m_inEnd > m_inBegin) {  // what arrived together with the header
            count = std::min<qint64>(m_inEnd - m_inBegin, wanted);
            std::memcpy(chunk.data(), m_in.get() + m_inBegin, static_cast<std::size_t>(count));
            m_inBegin += count;
        } else {
            const Received received = co_await readInto(chunk.data(), wanted, true, count);
            if (received != Received::Data) failBody(received);
        }
        *m_bodyLeft -= static_cast<quint64>(count);
        chunk.resize(count);
        // A copy that shares the buffer. QCoro moves from a plain lvalue here.
        co_return QByteArray(chunk);
    }
    for (;;) {
        const qsizetype available = m_inEnd - m_inBegin;
        if (available > 0) {
            // The body never holds more bytes than the input that carries it.
            QByteArray& chunk = chunkBuffer(available);
            auto& body = parser.get().body();
            body.data = chunk.data();
            body.size = static_cast<std::size_t>(chunk.size());
            beast::error_code error;
            const std::size_t used =
                parser.put(boost::asio::const_buffer(m_in.get() + m_inBegin,
                                                     static_cast<std::size_t>(available)),
                           error);
            m_inBegin += static_cast<qsizetype>(used);
            // Only what this put() wrote counts as body.
            const qsizetype produced = chunk.size() - static_cast<qsizetype>(body.size);
            body.data = nullptr;
            body.size = 0;
            if (error && error != beast::http::error::need_buffer &&
                error != beast::http::error::need_more) {
                m_bodyFailed = true;
                m_bodyMalformed = true;
                throw ConnectionError("Malformed request body: " + error.message());
            }
            if (produced > 0) {
                chunk.resize(produced);
                // A copy that shares the buffer. QCoro moves from a plain lvalue here.
                co_return QByteArray(chunk);
            }
            if (parser.is_done()) co_return std::nullopt;
            if (used > 0) continue;
        }
        const Received received = co_await receive(true);
        if (received != Received::Data) failBody(received);
    }
}

QCoro::Task<bool> HttpConnection::streamRest(DirectWrite writer,
                                             std::function<void(quint64)> progress) {
    const auto self = shared_from_this();
    if (m_aborted) throw ConnectionError("Connection closed");
    if (m_bodyFailed) throw ConnectionError("Request body unavailable");
    if (m_waiter) throw ConnectionError("Request body read twice at once");
    if (!m_bodyOpen || !m_bodyLeft || *m_bodyLeft < BodySource::kStreamAtLeast || !connected() ||
        m_peerDone)
        co_return false;

    if (m_continuePending) {
        m_continuePending = false;
        write("HTTP/1.1 100 Continue\r\n\r\n");
    }
    // What arrived together with the header goes first.
    const quint64 buffered = std::min<quint64>(quint64(m_inEnd - m_inBegin), *m_bodyLeft);
    const QByteArray alreadyRead(m_in.get() + m_inBegin, qsizetype(buffered));
    BodyStream::Settings settings;
    settings.length = *m_bodyLeft - buffered;
    settings.readSize = m_limits.socketReadBuffer;
    settings.stallTime = m_limits.bodyStallTimeout;
    settings.pace = m_pace;
    const std::weak_ptr<HttpConnection> weak = self;
    auto finished = [weak] {
        io::postToMain([weak] {
            const auto connection = weak.lock();
            if (connection && connection->m_waitingFor == Waiting::Stream) connection->wakeNow();
        });
    };
    const std::shared_ptr<BodyStream> stream = BodyStream::start(
        m_socket, alreadyRead, std::move(settings), std::move(writer), std::move(finished));
    if (!stream) co_return false;
    m_inBegin += qsizetype(buffered);
    m_stream = stream;
    m_readable->setEnabled(false);

    quint64 reported = 0;
    while (!stream->finished()) {
        armTimer(kStreamProgressInterval);
        co_await Wakeup{this, Waiting::Stream};
        const quint64 done = buffered + stream->bytesRead();
        if (progress && !stream->finished() && done != reported) {
            progress(done);
            reported = done;
        }
    }
    disarmTimer();
    m_stream.reset();
    m_pace = stream->pace();
    *m_bodyLeft -= buffered + stream->bytesRead();

    switch (stream->outcome()) {
        case BodyStream::Outcome::Complete:
            if (progress) progress(buffered + stream->bytesRead());
            co_return true;
        case BodyStream::Outcome::WriteFailed:
            std::rethrow_exception(stream->writeError());
        case BodyStream::Outcome::PeerClosed:
            m_peerDone = true;
            failBody(Received::Closed);
        case BodyStream::Outcome::TimedOut:
            failBody(Received::TimedOut);
        case BodyStream::Outcome::TooSlow:
            failBody(Received::TooSlow);
        default:  // broken, or stopped by abort()
            m_broken = true;
            failBody(Received::Closed);
    }
}

void HttpConnection::failBody(Received received) {
    m_bodyFailed = true;
    if (m_aborted) throw ConnectionError("Connection closed");
    switch (received) {
        case Received::TimedOut:
            throw ConnectionError("Request body timed out");
        case Received::TooSlow:
            throw ConnectionError("Request body arrives too slowly");
        case Received::BufferFull:
            m_bodyMalformed = true;
            throw ConnectionError("Malformed request body");
        default:
            throw ConnectionError("Connection closed by peer before the body was complete");
    }
}

bool HttpConnection::bodyComplete() const {
    return m_bodyLeft ? *m_bodyLeft == 0 : m_parser->parser.is_done();
}

QByteArray& HttpConnection::chunkBuffer(qsizetype size) {
    // Buffers come back once the handler and the file writer let go of them. Reusing them keeps
    // the memory warm: fresh buffers cost page faults and cold copies on every chunk.
    for (QByteArray& buffer : m_chunkPool) {
        if (buffer.isDetached() && buffer.capacity() >= size) {
            // Pairs with the release of the last other owner, which may be the I/O worker.
            std::atomic_thread_fence(std::memory_order_acquire);
            buffer.resize(size);
            return buffer;
        }
    }
    QByteArray fresh;
    fresh.reserve(size);
    fresh.resize(size);
    if (m_chunkPool.size() < kChunkPoolSize) {
        m_chunkPool.push_back(std::move(fresh));
        return m_chunkPool.back();
    }
    m_overflowChunk = std::move(fresh);
    return m_overflowChunk;
}

QCoro::Task<bool> HttpConnection::discardBody() {
    try {
        for (;;) {
            const auto chunk = co_await next();
            if (!chunk) break;
        }
    } catch (const ConnectionError&) {
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> HttpConnection::writeResponse(const Response& response, bool headRequest,
                                                bool keepAlive, unsigned httpVersion) {
    const int status = response.status >= 100 && response.status <= 999 ? response.status : 500;
    const qint64 length =
        response.file ? std::max<qint64>(response.fileSize, 0) : response.body.size();

    QByteArray head;
    head.reserve(256 +
                 (headRequest || response.file ? 0 : std::min(response.body.size(), kInlineBody)));
    head += "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto& [name, value] : response.headers.fields()) {
        // The framing headers are the engine's: a handler's copy could contradict the body.
        if (name.isEmpty() || !isSafeHeaderText(name) || !isSafeHeaderText(value)) continue;
        if (name.compare("content-length", Qt::CaseInsensitive) == 0 ||
            name.compare("transfer-encoding", Qt::CaseInsensitive) == 0 ||
            name.compare("connection", Qt::CaseInsensitive) == 0) {
            continue;
        }
        head += name + ": " + value + "\r\n";
    }
    if (status == 101) {
        // The connection changes protocol: no body, and it stays open for the new one.
        head += "connection: upgrade\r\n\r\n";
        write(std::move(head));
        co_return co_await waitWritten(0);
    }
    head += "content-length: " + QByteArray::number(length) + "\r\n";
    if (!keepAlive) {
        head += "connection: close\r\n";
    } else if (httpVersion < 11) {
        head += "connection: keep-alive\r\n";
    }
    head += "\r\n";

    if (headRequest) {
        write(std::move(head));
    } else if (response.file) {
        write(std::move(head));
        const bool streamed = co_await streamFile(response);
        if (!streamed) co_return false;
    } else if (response.body.size() <= kInlineBody) {
        head += response.body;
        write(std::move(head));
    } else {
        write(std::move(head));
        // In slices, so the socket never holds a copy of a large body.
        for (qsizetype offset = 0; offset < response.body.size(); offset += kFileChunk) {
            const qsizetype size = std::min<qsizetype>(kFileChunk, response.body.size() - offset);
            write(response.body.mid(offset, size));
            const bool flushed = co_await waitWritten(kSendQueueLimit);
            if (!flushed) co_return false;
        }
    }
    co_return co_await waitWritten(kSendQueueLimit);
}

QCoro::Task<bool> HttpConnection::streamFile(const Response& response) {
    const std::shared_ptr<QFile> file = response.file;
    qint64 remaining = std::max<qint64>(response.fileSize, 0);
    auto readPiece = [file](qint64 size) {
        return io::run([file, size] {
            QByteArray piece(size, Qt::Uninitialized);
            const qint64 count = file->read(piece.data(), size);
            piece.truncate(std::max<qint64>(count, 0));
            return piece;
        });
    };
    if (remaining == 0) co_return true;
    auto pending = readPiece(std::min(remaining, kFileChunk));
    while (remaining > 0) {
        QByteArray piece = co_await pending;
        if (!connected()) co_return false;
        if (piece.isEmpty()) {
            // The file ended before the announced length: the answer cannot be completed.
            closeSocket();
            co_return false;
        }
        remaining -= piece.size();
        // The next read runs on the worker while this piece goes out.
        if (remaining > 0) pending = readPiece(std::min(remaining, kFileChunk));
        write(std::move(piece));
        const bool flushed = co_await waitWritten(kSendQueueLimit);
        if (!flushed) co_return false;
    }
    co_return true;
}

QCoro::Task<bool> HttpConnection::waitWritten(qint64 atMost) {
    qint64 lastQueued = -1;
    while (connected() && m_outBytes > atMost) {
        const qint64 queued = m_outBytes;
        if (queued != lastQueued) {
            armTimer(m_limits.writeTimeout);  // restarts whenever the peer takes bytes
            lastQueued = queued;
        }
        co_await Wakeup{this, Waiting::Written};
        if (m_timedOut) {
            disarmTimer();
            co_return false;
        }
    }
    disarmTimer();
    co_return connected();
}

QCoro::Task<> HttpConnection::rejectAndClose(int status, const QString& text) {
    if (!connected()) co_return;
    const bool answered = co_await writeResponse(Response::text(status, text), false, false, 11);
    if (answered) co_await closeGracefully();
}

QCoro::Task<> HttpConnection::closeGracefully() {
    const bool flushed = co_await waitWritten(0);
    if (!flushed) co_return;
    // The peer may still be sending (an unread body, pipelined requests): end our direction
    // only and drop what arrives until it closes too.
    halfCloseSocket(m_socket);
    releaseIdleInput();
    armTimer(std::chrono::duration_cast<std::chrono::milliseconds>(kLinger));
    static char dropped[16 * 1024];  // main thread only
    while (connected() && !m_peerDone && !m_timedOut) {
        const std::int64_t read = tcp::receive(m_socket, dropped, sizeof dropped);
        if (read > 0) continue;
        if (read == 0) {
            m_peerDone = true;
        } else if (read == tcp::kFailed) {
            m_broken = true;
        } else {
            m_readable->setEnabled(true);
            co_await Wakeup{this, Waiting::Readable};
        }
    }
    disarmTimer();
}

}  // namespace beamlet::http
