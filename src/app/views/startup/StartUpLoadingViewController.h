#pragma once
// The start-up screen: the splash picture of the phone's screen size ("Default-568h.png" on the
// tall screen, "Default.png" on the short one) with the logo and a spinner. Its animation moves the
// logo up by its own height and brings it back down over 1.0 s (ease in and out) while the spinner
// fades in, and then runs the block it was given, once. The server label stays hidden.
//
// Styles: "StartUpLoadingViewController" and "StartUpLoadingViewController.serverLabel". Main thread
// only; the block is dropped when the screen is destroyed before the animation ends.
#include "platform/ui/ViewController.h"

#include <functional>

class ActivityIndicatorView;
class ImageView;
class Label;

class StartUpLoadingViewController : public ViewController {
    Q_OBJECT
public:
    static const QString kTallSplashImageName;  // "Default-568h.png"
    static const QString kShortSplashImageName; // "Default.png"
    // The splash picture for the device's screen: the tall one on the tall screen.
    static QString splashImageName();
    static const QString kLogoImageName;        // "splash_logo"
    static constexpr double kAnimationDuration = 1.0;

    explicit StartUpLoadingViewController(QObject *parent = nullptr);

    void animateLoadingCompletionHandler(std::function<void()> block);
    bool isAnimating() const { return m_animationId != 0; }

    ActivityIndicatorView *activityIndicator() const { return m_activityIndicator; }
    Label *serverLabel() const { return m_serverLabel; }
    ImageView *splashImageView() const { return m_splashImageView; }
    ImageView *logoImageView() const { return m_logoImageView; }
    // Where the logo rests (and ends its animation).
    QRect logoRestFrame() const;

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void animationDidFinish();

    ActivityIndicatorView *m_activityIndicator = nullptr;
    Label *m_serverLabel = nullptr;
    ImageView *m_splashImageView = nullptr;
    ImageView *m_logoImageView = nullptr;
    std::function<void()> m_block;
    int m_animationId = 0;
    int m_generation = 0;
};
