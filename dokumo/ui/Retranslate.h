// Retranslation of the windows that are open when the interface language
// changes while the program runs.
//
// UI thread only.
#pragma once

class QWidget;

// A window that sets some of its texts by key (or builds texts on its
// captions) and so cannot be retranslated from its window element alone.
class TLanguageAware {
public:
    virtual ~TLanguageAware() = default;
    // Takes every text from the current language again.
    virtual void Retranslate() = 0;
};

// Retranslates every top-level window except `except` (the caller, which
// translates itself): language-aware windows through Retranslate(), the
// others from their window element. Popups owned by `except` are its own.
void RetranslateOpenWindows(QWidget* except);
