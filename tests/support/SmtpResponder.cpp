#include "support/SmtpResponder.h"

#include "support/Wait.h"

#include <QFile>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

namespace {
// A test-only certificate and key for 127.0.0.1 (self-signed, never used outside the tests).
const char *kCertificate =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIDJzCCAg+gAwIBAgIUTMpKUQ5xGNbWIvwb6Ow7NpH9PYEwDQYJKoZIhvcNAQEL\n"
    "BQAwFDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTIxNDE5NTU1MVoYDzIxMjYx\n"
    "MTIwMTk1NTUxWjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwggEiMA0GCSqGSIb3DQEB\n"
    "AQUAA4IBDwAwggEKAoIBAQCq9ie2rQiOrEnJwbwj59ShVbLryuSlLjBHYUQyJuao\n"
    "SmeWcvbG80nUOkCvA6ujAVN7U+B7hcXOlUuqRIvf52tZxnE9Cn7xu3W1Q7twBqHP\n"
    "MUHu+pH/YVzLtuadowRf4joQmcQ0zvT0msUGJOS+iNLpT/vfZO5ozuAaUPW5HvBd\n"
    "XsOJMzlvGjwz4p06+dRQqKTfVtLQrjzdBEWkDg2p5blQwZI92SIUkBbsSPFJWJ01\n"
    "kaPcCGa2sK6RJA5zezjHUe51FTgmyI59JgG/cgy41alJsJkijrhMhGeiVcZYLULp\n"
    "ZPPDiviz08F6Jc4o512YKHQUIs9mVyFSXSiasR66iPfdAgMBAAGjbzBtMB0GA1Ud\n"
    "DgQWBBTrzZ6YzpDZMV/UVFPCe+h8KRiOITAfBgNVHSMEGDAWgBTrzZ6YzpDZMV/U\n"
    "VFPCe+h8KRiOITAaBgNVHREEEzARhwR/AAABgglsb2NhbGhvc3QwDwYDVR0TAQH/\n"
    "BAUwAwEB/zANBgkqhkiG9w0BAQsFAAOCAQEAFL7Cyck+K1CMJIGNizWSkYvjq7UM\n"
    "3MyjGrwzGZ6xX6GpKQCB67bu77Lks6JaYlau6hN/1d9n5PdThSQ7xv7dpJ8XhYZF\n"
    "rqhxFplq8tIAGsZmwAa/rAdEVKZdyMdVYJBgfaCBrPzh33GTrlgrfC08fI+kXqvX\n"
    "ZDfjJRqOA3F7V7PHAXHMKkL6/TDE7/hQH134WWB2o27GhWiAkWeqGYXvoqhXFC/Z\n"
    "PRhJkMuliIiapPSXdv8VrVAHWVbzK7mLKmmmXM0DcedK5Uwb8ZNvyDkrWU5fxqlP\n"
    "3PR6kinvjtiL9Ka3ZDYJmc1JSpZV1Oi0uApFVAH0OXIpS5Bzzk4S9YRoQQ==\n"
    "-----END CERTIFICATE-----\n";
const char *kPrivateKey =
    "-----BEGIN PRIVATE KEY-----\n"
    "MIIEvQIBADANBgkqhkiG9w0BAQEFAASCBKcwggSjAgEAAoIBAQCq9ie2rQiOrEnJ\n"
    "wbwj59ShVbLryuSlLjBHYUQyJuaoSmeWcvbG80nUOkCvA6ujAVN7U+B7hcXOlUuq\n"
    "RIvf52tZxnE9Cn7xu3W1Q7twBqHPMUHu+pH/YVzLtuadowRf4joQmcQ0zvT0msUG\n"
    "JOS+iNLpT/vfZO5ozuAaUPW5HvBdXsOJMzlvGjwz4p06+dRQqKTfVtLQrjzdBEWk\n"
    "Dg2p5blQwZI92SIUkBbsSPFJWJ01kaPcCGa2sK6RJA5zezjHUe51FTgmyI59JgG/\n"
    "cgy41alJsJkijrhMhGeiVcZYLULpZPPDiviz08F6Jc4o512YKHQUIs9mVyFSXSia\n"
    "sR66iPfdAgMBAAECggEAHo9f6/ykUfSkQAd8nSJ81NYf5JxhINHP2YKekSR5CM48\n"
    "FB261Td6FBDRrTdHwBylkp8cupfgExyG6QnVwxF4FBUv+sxcgtOSp/NSlyToWcQh\n"
    "WBm8bV03HEc2lCkmyAkFfiAufY4dJXhhDccciJ6mrQQaLwW4xE1uq+Wa9xt7tgTG\n"
    "A4FoZ7TDt6NlIPIpqLQWtFfSlb1lHzGF1+z9DODYcRJqw/aY0f4fD5Ivl/IGyAjd\n"
    "+V5Ikucb23s7MLPx80wWIyA02i6pqO/DqpvbPLtoxhnlK5MbIZRZx+O7QLRJI05T\n"
    "ibAqsX/gBRmRCdmC8s71MXGaGW6x+i1YN2+cgH4PoQKBgQDwiKunsCe5B+DSrDXn\n"
    "/XebRHnpIi/SkPJ7iNlKVm0tK4Svdu49NERMe+N/lRwMryOX13TaDO2wwgqfUaQ7\n"
    "cfnKjdrHOBXoHIdUAdp1kW/maBV3p9djX7HqdAoHbYsOeOjycZSOG6ljUy593FYK\n"
    "/VqQSxObBwSKLLN85u/eLwp+BQKBgQC19Eh2NZ+jnSJQBjQqUqwwNWQdXzbJTFbo\n"
    "VxA0Xv1Ff6p0+41IjbenFrV8UkfpcN6K4yiVZmXcsJdxGa+Y8EEvkVdUlNoIACHu\n"
    "swxDbL4e+kjUOJtYaA8ORmjfLtKtP3s4zYs+hopEK5uYr88U7jHdOI3vqvrYKRvA\n"
    "y2GKUOrh+QKBgHpy6QflymMMmqxFFPAz/baiZnmDeNr2BStUYGHSm6O6GsMEhYXM\n"
    "3NQe4ZKqguwGINWEzqzOlhY8whGXC0dj32j5TB3M9IIEO/RNOTxOvKuL4xnV7PVe\n"
    "2wDi79QWNQs6DESYA6tQc6vnxaw3Bep0Ta1VOvbZ3LrGxNzZ59SxF+NNAoGAGTIJ\n"
    "cqz8PRi+LpydTpsCEu7hvRt5J6i1hBjCOq5Inf4OqYJHzxsoqi9/1AZExPOHLW5F\n"
    "KWLzifq+DcBDy4bBUAftMt4lzuPNzxLmCNQfA4Ue3pw0DqriItTnIriGHc1jj7sO\n"
    "pArXTJdJRXxazYgqSXrSVLS1ZYdTu3+uMwv/amkCgYEAgiiLcoeaW75qe3DTjrRa\n"
    "n1a4461bVzyFA7ktrkmfzOlvyClIquwXKJZj4Gw24wIsijDaJ4t0l8DTQvYG/hL3\n"
    "azpTg3Mb2I0yoqk2Qy4Wp+nxLJ+71wcNWtl0ugXSxukzGgML7H7RxOl5DqZ1611k\n"
    "bX8t9GmqwDjF+TZhkqm1gUs=\n"
    "-----END PRIVATE KEY-----\n";

// How long the responder waits for the client's next bytes (scaled: the client may be slow).
const int kWaitMs = scaledTimeout(5000);
}

SmtpResponder::SmtpResponder(Mode mode)
    : m_mode(mode)
{
    QFile file(certificateFile());
    if (file.open(QIODevice::WriteOnly))
        file.write(kCertificate);
    file.close();
    m_thread = std::thread([this] { run(); });
    while (!m_ready.load())
        std::this_thread::yield();
}

SmtpResponder::~SmtpResponder()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_released.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

QString SmtpResponder::certificateFile() const
{
    return m_dir.filePath(QStringLiteral("responder-ca.pem"));
}

void SmtpResponder::setCredentials(const QString &user, const QString &password)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_user = user;
    m_password = password;
}

void SmtpResponder::setRefusal(Refusal refusal)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refusal = refusal;
}

void SmtpResponder::holdAt(Hold point)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_hold = point;
}

bool SmtpResponder::isHolding() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_holding;
}

void SmtpResponder::release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = Hold::None;
    }
    m_released.notify_all();
}

void SmtpResponder::holdIfAsked(Hold point)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_hold != point)
        return;
    m_holding = true;
    m_released.wait(lock, [this] { return m_hold == Hold::None || m_stopping.load(); });
    m_holding = false;
}

QList<SmtpResponder::Message> SmtpResponder::messages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages;
}

QStringList SmtpResponder::commands() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_commands;
}

namespace {
// Hands over the accepted descriptors as they are, so a TLS socket can take them.
class DescriptorServer : public QTcpServer {
public:
    QList<qintptr> descriptors;

protected:
    void incomingConnection(qintptr descriptor) override { descriptors.append(descriptor); }
};
}

void SmtpResponder::run()
{
    DescriptorServer server;
    server.listen(QHostAddress::LocalHost, 0);
    m_port = server.serverPort();
    m_ready = true;
    while (!m_stopping.load()) {
        server.waitForNewConnection(50);
        while (!server.descriptors.isEmpty()) {
            QSslSocket socket;
            socket.setSocketDescriptor(server.descriptors.takeFirst());
            serve(socket);
        }
    }
}

void SmtpResponder::serve(QSslSocket &socket)
{
    socket.setLocalCertificate(QSslCertificate(QByteArray(kCertificate)));
    socket.setPrivateKey(QSslKey(QByteArray(kPrivateKey), QSsl::Rsa));
    const auto reply = [&](const QByteArray &line) {
        socket.write(line + "\r\n");
        socket.flush();
        socket.waitForBytesWritten(kWaitMs);
    };
    const auto readLine = [&](QByteArray &line) {
        while (!socket.canReadLine()) {
            if (m_stopping.load() || socket.state() != QAbstractSocket::ConnectedState || !socket.waitForReadyRead(kWaitMs))
                return false;
        }
        line = socket.readLine();
        line.chop(line.endsWith("\r\n") ? 2 : 1);
        return true;
    };
    const auto encrypt = [&] {
        socket.startServerEncryption();
        return socket.waitForEncrypted(kWaitMs);
    };
    const auto record = [&](const QString &command) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_commands << command;
    };

    if (m_mode == Mode::ImplicitTls && !encrypt())
        return;
    reply("220 responder ESMTP ready");
    Message message;
    QString loggedIn;
    QByteArray line;
    while (readLine(line)) {
        const QByteArray upper = line.toUpper();
        record(upper.startsWith("AUTH") ? QStringLiteral("AUTH ...") : QString::fromUtf8(line));
        Refusal refusal;
        QString user;
        QString password;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            refusal = m_refusal;
            user = m_user;
            password = m_password;
        }
        const bool encrypted = socket.isEncrypted();
        if (upper.startsWith("EHLO") || upper.startsWith("HELO")) {
            reply("250-responder");
            if (m_mode == Mode::StartTls && !encrypted)
                reply("250-STARTTLS");
            reply("250 AUTH PLAIN LOGIN");
        } else if (upper == "STARTTLS") {
            if (m_mode != Mode::StartTls || encrypted) {
                reply("503 TLS already active or not offered");
                continue;
            }
            reply("220 Ready to start TLS");
            if (!encrypt())
                return;
        } else if (upper.startsWith("AUTH")) {
            QByteArray given;
            QByteArray secret;
            const QList<QByteArray> words = line.split(' ');
            if (words.value(1).toUpper() == "PLAIN") {
                QByteArray payload = words.value(2);
                if (payload.isEmpty()) {
                    reply("334 ");
                    if (!readLine(payload))
                        return;
                }
                const QList<QByteArray> parts = QByteArray::fromBase64(payload).split('\0');
                given = parts.value(1);
                secret = parts.value(2);
            } else if (words.value(1).toUpper() == "LOGIN") {
                QByteArray answer = words.value(2);
                if (answer.isEmpty()) {
                    reply("334 VXNlcm5hbWU6");
                    if (!readLine(answer))
                        return;
                }
                given = QByteArray::fromBase64(answer);
                reply("334 UGFzc3dvcmQ6");
                if (!readLine(answer))
                    return;
                secret = QByteArray::fromBase64(answer);
            }
            if (refusal == Refusal::Login || QString::fromUtf8(given) != user || QString::fromUtf8(secret) != password) {
                reply("535 5.7.8 Authentication credentials invalid");
            } else {
                loggedIn = user;
                reply("235 2.7.0 Authentication successful");
            }
        } else if (upper.startsWith("MAIL FROM:")) {
            if (!encrypted) {
                reply("530 5.7.0 Must issue a STARTTLS command first");
                continue;
            }
            if (!user.isEmpty() && loggedIn.isEmpty()) {
                reply("530 5.7.0 Authentication required");
                continue;
            }
            message = Message();
            message.user = loggedIn;
            message.from = QString::fromUtf8(line.mid(10)).trimmed().remove(QLatin1Char('<')).remove(QLatin1Char('>'));
            reply("250 OK");
        } else if (upper.startsWith("RCPT TO:")) {
            if (refusal == Refusal::Recipient) {
                reply("550 5.1.1 No such user here");
                continue;
            }
            message.recipients << QString::fromUtf8(line.mid(8)).trimmed().remove(QLatin1Char('<')).remove(QLatin1Char('>'));
            holdIfAsked(Hold::Recipient);
            reply("250 OK");
        } else if (upper == "DATA") {
            if (message.recipients.isEmpty()) {
                reply("503 5.5.1 No recipients");
                continue;
            }
            reply("354 End data with <CR><LF>.<CR><LF>");
            QByteArray data;
            QByteArray dataLine;
            bool ended = false;
            while (!ended && readLine(dataLine)) {
                ended = dataLine == ".";
                if (!ended)
                    data += (dataLine.startsWith("..") ? dataLine.mid(1) : dataLine) + "\r\n";
            }
            if (!ended)
                return; // the client went away before the message's end: nothing was accepted
            message.data = data;
            if (refusal == Refusal::Message) {
                reply("554 5.7.1 Message refused");
                continue;
            }
            // A message whose end arrived is the server's: it is accepted even if the answer is
            // held and the client gives up waiting.
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_messages << message;
            }
            holdIfAsked(Hold::EndOfData);
            reply("250 OK queued");
        } else if (upper == "QUIT") {
            reply("221 Bye");
            socket.disconnectFromHost();
            return;
        } else if (upper == "RSET" || upper == "NOOP") {
            reply("250 OK");
        } else {
            reply("502 5.5.2 Command not recognised");
        }
    }
}
