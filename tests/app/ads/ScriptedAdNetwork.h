#pragma once
// An ad network for tests: it records every ad it places (with the request and the delegate) and
// every call on them in a shared log ("<network> <call>"), and loads nothing by itself: the test
// emits the ads' signals. A placed ad paints itself in the network's colour so screenshots show it.
#include "app/ads/AdNetwork.h"
#include "app/ads/AdNetworkDelegate.h"

#include <QPainter>
#include <QPointer>
#include <QStringList>

#include <memory>

class ScriptedAd : public AdNetworkAd {
public:
    ScriptedAd(const QString &network, const AdRequest &request, QWidget *parent, std::shared_ptr<QStringList> log)
        : AdNetworkAd(request, parent), m_network(network), m_log(std::move(log))
    {
        if (request.frame.isEmpty())
            setFrame(QRect(0, 0, 300, 250));
        setBackgroundColor(QColor(52, 152, 219));
    }
    ~ScriptedAd() override { record(QStringLiteral("gone")); }

    void start() override { record(QStringLiteral("start")); }
    void pause() override { record(QStringLiteral("pause")); }
    void resume() override { record(QStringLiteral("resume")); }
    void stop() override { record(QStringLiteral("stop")); }
    void presentFromViewController(ViewController *controller) override
    {
        presentedFrom = controller;
        record(QStringLiteral("present"));
    }

    QPointer<ViewController> presentedFrom;

private:
    void record(const QString &call) { m_log->append(m_network + QLatin1Char(' ') + call); }

    QString m_network;
    std::shared_ptr<QStringList> m_log;
};

class ScriptedAdNetwork : public AdNetwork {
public:
    ScriptedAdNetwork(QString name, std::shared_ptr<QStringList> log) : m_name(std::move(name)), m_log(std::move(log)) {}

    AdNetworkAd *makeAd(const AdRequest &request, AdNetworkDelegate *delegate, QWidget *parent) override
    {
        auto *ad = new ScriptedAd(m_name, request, parent, m_log);
        ads.append(ad);
        delegates.append(delegate);
        m_log->append(m_name + QStringLiteral(" made"));
        return ad;
    }
    ScriptedAd *last() const { return ads.isEmpty() ? nullptr : ads.last().data(); }

    QList<QPointer<ScriptedAd>> ads;
    QList<AdNetworkDelegate *> delegates;

private:
    QString m_name;
    std::shared_ptr<QStringList> m_log;
};
