#pragma once
// One run of a segue: its identifier, the screen it starts from and the screen it leads to (made by
// the storyboard just before `prepareForSegue`). Lives for the duration of that call. Main thread.
#include <QString>

class ViewController;

class StoryboardSegue {
public:
    StoryboardSegue(QString identifier, ViewController *source, ViewController *destination)
        : m_identifier(std::move(identifier)), m_source(source), m_destination(destination) {}

    QString identifier() const { return m_identifier; }
    ViewController *sourceViewController() const { return m_source; }
    ViewController *destinationViewController() const { return m_destination; }

private:
    QString m_identifier;
    ViewController *m_source;
    ViewController *m_destination;
};
