// One copy per instance name: the first copy holds the lock file and
// listens on a local socket of the same name; a later copy asks it there to
// raise its window when that window's caption equals the caption the later
// copy computed, and ends.
//
// UI thread only.
#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "platform/InstanceLock.h"

class QLocalServer;

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    // Takes the lock of `mutexName` in `folder` (the runtime folder when
    // empty).
    explicit TSingleInstance(const QString& mutexName, const QString& folder = QString());
    ~TSingleInstance() override;

    // True when no other copy of this name runs.
    bool First() const { return m_lock.Acquired(); }

    // First copy: serves raise requests; `raise` is asked with the caption
    // the other copy computed and the files it was given ("Open with"), and
    // answers whether a window was raised.
    using TRaiseHandler = std::function<bool(const QString& caption, const QStringList& files)>;
    bool Listen(TRaiseHandler raise);
    // Later copy: asks the first to raise the window captioned `caption`
    // (and to add `files`). True when the first copy answered that it raised
    // it. Waits at most `timeoutMs`.
    bool AskToRaise(const QString& caption, const QStringList& files = {}, int timeoutMs = 3000);

    QString ServerName() const { return m_serverName; }

private:
    platform::TInstanceLock m_lock;
    QString m_serverName;
    QLocalServer* m_server = nullptr;
    TRaiseHandler m_raise;
    QHash<QObject*, QByteArray> m_pending;
};

// Raises `window` when its caption is `caption`: restores it from the
// minimised state and activates it. False when the captions differ.
class QWidget;
bool RaiseIfCaptioned(QWidget* window, const QString& caption);
