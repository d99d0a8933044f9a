// pulsory-server: the stand-in for the maker's server (the tests' TestServer) as a program.
//
//   pulsory-server [--port N] [--data FILE] [--settings FILE] [--account EMAIL:PASSWORD]...
//
// Serves every route the application speaks (accounts, heart-rate upload and synchronisation,
// settings, achievements, post contents, sport sessions) on 127.0.0.1, prints its address and one
// line per request answered, and runs until SIGINT or SIGTERM. Accounts and measurements live in
// memory; with --data they are read from FILE at start and written back after every change (and at
// the end). --settings writes a settings override (the data folder's Settings.json) that points the
// application's server client at this server, keeping the file's other keys. --account adds an
// account unless one with that e-mail address exists.
#include "platform/Settings.h"
#include "support/TestServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

void say(const QString &line)
{
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

bool writeJson(const QString &path, const QVariantMap &object, QString *error)
{
    // A folder made here holds secrets (the override): only its owner may enter it.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QJsonDocument(QJsonObject::fromVariantMap(object)).toJson());
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// The JSON object in the file; nullopt (with the reason) when it exists and is not one.
std::optional<QVariantMap> readJson(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.exists())
        return QVariantMap();
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return std::nullopt;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!document.isObject()) {
        *error = parseError.error != QJsonParseError::NoError ? parseError.errorString() : QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    return document.object().toVariantMap();
}

// One line per request: time, method, path, status, and how many measurements a body carried.
QString describe(const TestServerRequest &request)
{
    QString line = QStringLiteral("%1 %2 %3 %4")
                       .arg(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss")), request.method, request.path)
                       .arg(request.status ? QString::number(request.status) : QStringLiteral("dropped"));
    const QVariant groups = request.json().value(QStringLiteral("measureGroups"));
    if (groups.typeId() == QMetaType::QVariantList)
        line += QStringLiteral(" (%1 measurements)").arg(groups.toList().size());
    return line;
}

} // namespace

int main(int argc, char **argv)
{
    // SIGINT and SIGTERM are taken by a thread of their own (blocked here, before any thread
    // starts, so that every thread inherits the mask).
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("pulsory-server"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A stand-in for the maker's server on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Port to listen on (default: a free one)."), QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("File that keeps accounts and measurements."), QStringLiteral("FILE"));
    const QCommandLineOption settingsOption(QStringLiteral("settings"), QStringLiteral("Settings override to write for the application."), QStringLiteral("FILE"));
    const QCommandLineOption accountOption(QStringLiteral("account"), QStringLiteral("An account to add."), QStringLiteral("EMAIL:PASSWORD"));
    parser.addOptions({portOption, dataOption, settingsOption, accountOption});
    parser.process(app);

    bool portOk = false;
    const int port = parser.value(portOption).toInt(&portOk);
    if (!portOk || port < 0 || port > 65535) {
        say(QStringLiteral("pulsory-server: --port must be a number from 0 to 65535"));
        return 2;
    }
    TestServer server(port);
    if (!server.isListening()) {
        say(QStringLiteral("pulsory-server: cannot listen on 127.0.0.1:%1").arg(port));
        return 1;
    }
    server.setKeepsRequests(false);

    const QString dataPath = parser.value(dataOption);
    std::mutex dataMutex;
    const auto saveData = [&] {
        if (dataPath.isEmpty())
            return;
        std::lock_guard<std::mutex> lock(dataMutex);
        QString error;
        if (!writeJson(dataPath, server.state(), &error))
            say(QStringLiteral("pulsory-server: cannot write %1: %2").arg(dataPath, error));
    };
    if (!dataPath.isEmpty()) {
        QString error;
        const std::optional<QVariantMap> state = readJson(dataPath, &error);
        if (!state) {
            // Never overwritten: the file may hold someone's data.
            say(QStringLiteral("pulsory-server: %1 is unreadable (%2); not starting").arg(dataPath, error));
            return 1;
        }
        server.restoreState(*state);
    }
    for (const QString &account : parser.values(accountOption)) {
        const qsizetype colon = account.indexOf(QLatin1Char(':'));
        if (colon <= 0 || colon == account.size() - 1) {
            say(QStringLiteral("pulsory-server: --account wants EMAIL:PASSWORD"));
            return 2;
        }
        const QString email = account.left(colon);
        if (!server.hasUserWithEmail(email))
            say(QStringLiteral("Account %1 has id %2").arg(email).arg(server.addUser(email, account.mid(colon + 1))));
    }
    saveData();

    const QString settingsPath = parser.value(settingsOption);
    if (!settingsPath.isEmpty()) {
        QString error;
        std::optional<QVariantMap> settings = readJson(settingsPath, &error);
        const QVariantMap serverSettings{{QStringLiteral("baseURL"), server.baseURL()},
                                         {QStringLiteral("allowPlainHttp"), true},
                                         {QStringLiteral("applicationSecret"), TestServer::kAppSecret}};
        if (!settings || !writeJson(settingsPath, Settings::merged(*settings, {{QStringLiteral("server"), serverSettings}}), &error)) {
            say(QStringLiteral("pulsory-server: cannot write the settings override %1: %2").arg(settingsPath, error));
            return 1;
        }
        say(QStringLiteral("Settings override for the application: %1").arg(QFileInfo(settingsPath).absoluteFilePath()));
    }

    server.setRequestObserver([&](const TestServerRequest &request) {
        say(describe(request));
        if (request.method != QLatin1String("GET") && request.status >= 200 && request.status < 300)
            saveData();
    });
    say(QStringLiteral("Pulsory test server on %1").arg(server.baseURL()));

    std::thread signalWaiter([&stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    });
    const int status = app.exec();
    server.setRequestObserver(nullptr);
    server.stop();
    saveData();
    say(QStringLiteral("Stopped."));
    // The waiter has taken its signal, or is woken now to end.
    pthread_kill(signalWaiter.native_handle(), SIGTERM);
    signalWaiter.join();
    return status;
}
