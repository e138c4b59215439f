#pragma once

#include "history/print_service.h"
#include "history/system_opener.h"

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QStringList>

#include <stdexcept>

namespace beamlet::test {

// Records each call as "open PATH [MIME]" or "url URL" and answers with the next outcome (the
// last one again when they run out). With `gate` set, waits for its `release` first.
class RecordingOpener : public QObject, public SystemOpener {
    Q_OBJECT
public:
    QCoro::Task<OpenOutcome> openPath(QString path, QString mimeType) override {
        calls.append((QStringLiteral("open ") + path + QLatin1Char(' ') + mimeType).trimmed());
        co_return co_await answer();
    }
    QCoro::Task<OpenOutcome> openUrl(QUrl url) override {
        calls.append(QStringLiteral("url ") + url.toString());
        co_return co_await answer();
    }

    QStringList calls;
    QList<OpenOutcome> outcomes{OpenOutcome::Opened};
    bool throws = false;
    bool gate = false;

Q_SIGNALS:
    void release();

private:
    QCoro::Task<OpenOutcome> answer() {
        if (gate) co_await qCoro(this, &RecordingOpener::release);
        if (throws) throw std::runtime_error("boom");
        co_return outcomes.size() > 1 ? outcomes.takeFirst() : outcomes.first();
    }
};

// Asks each job's document source for an A4 page, as a print dialog does before it prints, and
// keeps the job's name, source and document.
class RecordingPrinter : public PrintService {
public:
    QCoro::Task<> print(QString jobName, DocumentSource source) override {
        if (throws) throw std::runtime_error("no printer");
        const QByteArray document = source(QPageLayout(
            QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)));
        jobs.append({jobName, std::move(source)});
        documents.append(document);
        co_return;
    }

    QList<std::pair<QString, DocumentSource>> jobs;
    QList<QByteArray> documents;
    bool throws = false;
};

}  // namespace beamlet::test
