/*
 * Builds a network engine that talks to a fresh test server with three routes, and records how
 * each request ended. Each Outcome hands out blocks that append event names and keep the
 * responses, and `add` attaches those blocks to a new operation. HeldDeliveries swaps in its own
 * callback queue so that finished replies wait until `runAll`. On teardown the fixture cancels
 * every request, releases the replies the server holds and drains the main queue, so that no block
 * runs once the test's outcomes are gone.
 */
#pragma once
// A test engine pointed at a fresh test server, in a clean test environment, and a recorder of how
// each request ended.
#include "network/engine/KDNetworkEngine.h"
#include "support/TestEnvironment.h"
#include "support/TestServer.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// How one request ended: its blocks append to `events` ("success", "error", "dropped",
// "authFailed") and keep the responses.
struct Outcome {
    // The names of the blocks that ran, in order. A name can appear more than once if a block runs
    // again.
    QStringList events;
    std::shared_ptr<KDNSuccessResponse> success;
    std::shared_ptr<KDNErrorResponse> error;

    // Success, error or dropped ends a request. "authFailed" alone does not.
    bool ended() const
    {
        return events.contains(QStringLiteral("success")) || events.contains(QStringLiteral("error"))
            || events.contains(QStringLiteral("dropped"));
    }
    // The block captures `this`, so the Outcome must outlive the operation it is attached to. The
    // response is kept as the base pointer.
    template <class Response>
    std::function<void(const std::shared_ptr<Response> &)> onSuccess()
    {
        return [this](const std::shared_ptr<Response> &response) {
            events << QStringLiteral("success");
            success = response;
        };
    }
    KDServerOperation::ErrorBlock onError()
    {
        return [this](const std::shared_ptr<KDNErrorResponse> &response) {
            events << QStringLiteral("error");
            error = response;
        };
    }
    std::function<void()> onDropped()
    {
        return [this] { events << QStringLiteral("dropped"); };
    }
    // Gives null when no success was recorded or when the response is not of that type.
    template <class Response>
    std::shared_ptr<Response> successAs() const
    {
        return std::dynamic_pointer_cast<Response>(success);
    }
};

// Holds the engine's deliveries to the callback queue until `runAll`: replies on their way.
class HeldDeliveries {
public:
    // The engine's deliveries now append to `m_pending` under the mutex, because they may arrive
    // from other threads.
    explicit HeldDeliveries(KDNetworkEngine &engine)
        : m_engine(engine)
    {
        engine.setCallbackQueue([this](std::function<void()> fn) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pending.push_back(std::move(fn));
        });
    }
    // Deliveries still held when this object is destroyed are discarded without being run.
    ~HeldDeliveries() { m_engine.setCallbackQueue(nullptr); }

    size_t count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pending.size();
    }
    // Later deliveries go to the main queue again.
    void runAll()
    {
        // The queue is reset before running, so deliveries made by these blocks go to the main
        // queue instead of into `m_pending`.
        m_engine.setCallbackQueue(nullptr);
        std::vector<std::function<void()>> pending;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The vector is swapped under the lock and the blocks run outside it, so a block that
            // calls `count` does not deadlock on the non-recursive mutex.
            pending.swap(m_pending);
        }
        for (auto &fn : pending)
            fn();
    }

private:
    // The engine must outlive this object, because the destructor uses it.
    KDNetworkEngine &m_engine;
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_pending;
};

class EngineFixture : public ::testing::Test {
protected:
    // The engine member is already created when this body runs, so `configure` can point it at the
    // server. Of the three routes, only /private is added with true, and it replies with the
    // request's session user id.
    EngineFixture()
    {
        server.configure(*engine);
        server.addRoute(QStringLiteral("GET"), QStringLiteral("/ping"), false, [](const TestServerRequest &, const auto &) {
            return TestServerReply::json(200, {{QStringLiteral("pong"), true}});
        });
        server.addRoute(QStringLiteral("POST"), QStringLiteral("/ping"), false, [](const TestServerRequest &request, const auto &) {
            return TestServerReply::json(200, {{QStringLiteral("echo"), request.json()}});
        });
        server.addRoute(QStringLiteral("GET"), QStringLiteral("/private"), true, [](const TestServerRequest &request, const auto &) {
            return TestServerReply::json(200, {{QStringLiteral("user"), request.sessionUserId}});
        });
    }
    // Cancelling first, then releasing the replies the server holds and draining the main queue
    // lets pending blocks run while the test's outcomes still exist.
    ~EngineFixture() override
    {
        engine->cancelAllRequests();
        server.releaseHeld();
        drainMainQueue();
    }

    // Queues a plain request with the outcome's blocks.
    std::shared_ptr<KDServerOperation> add(Outcome &outcome, const QString &path = QStringLiteral("/ping"),
                                           const QString &method = QStringLiteral("GET"),
                                           std::optional<QVariantMap> body = std::nullopt)
    {
        // Each block writes into `outcome`, so the caller must keep it alive until the request
        // ends.
        auto operation = std::make_shared<KDServerOperation>(path, method, std::move(body));
        operation->setSuccessBlock(outcome.onSuccess<KDNSuccessResponse>());
        operation->setErrorBlock(outcome.onError());
        operation->setRequestDroppedBlock(outcome.onDropped());
        engine->addOperation(operation);
        return operation;
    }

    // An e-mail user known to the server, set as the engine's user (not logged in: no id yet).
    quint64 signIn(const QString &email = QStringLiteral("ann@example.org"), const QString &password = QStringLiteral("secret-pw"))
    {
        // The server knows the user and its profile. The engine receives only the e-mail and
        // password, and the returned id lets tests compare it with what the server reports.
        const quint64 id = server.addUser(email, password,
                                          {{QStringLiteral("firstName"), QStringLiteral("Ann")},
                                           {QStringLiteral("lastName"), QStringLiteral("Lee")},
                                           {QStringLiteral("height"), 1.7},
                                           {QStringLiteral("weight"), QStringLiteral("60.50")},
                                           {QStringLiteral("gender"), QStringLiteral("F")},
                                           {QStringLiteral("unit"), QStringLiteral("0")}});
        KDNetworkUser user;
        user.email = email;
        user.password = password;
        user.usesMetricSystem = true;
        engine->setUser(user);
        return id;
    }

    // Polls `ended` until it is true or the timeout passes. It returns false on timeout.
    bool waitFor(const Outcome &outcome, int timeoutMs = kWaitTimeoutMs)
    {
        return waitUntil([&] { return outcome.ended(); }, timeoutMs);
    }

    TestEnvironment environment;
    TestServer server;
    std::shared_ptr<KDNetworkEngine> engine = KDNetworkEngine::create();
};
