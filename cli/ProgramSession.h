// What a headless program of the product needs around its work: the
// program folder, the run log with its start and end lines, the product
// configuration (loaded at start, saved at the end) with the interface
// language, and the engine binding.
#pragma once

#include <QString>

#include <memory>

class TProductConfig;

class TProgramSession {
public:
    // `worker`: a helper process of the same run; it writes no start/end
    // lines and does not save the configuration.
    TProgramSession(const QString& programPath, const QString& firstParameter, bool worker);
    ~TProgramSession();

    const QString& AppDir() const { return m_appDir; }
    TProductConfig& Config() { return *m_config; }

private:
    QString m_appDir;
    bool m_worker;
    std::unique_ptr<TProductConfig> m_config;
};
