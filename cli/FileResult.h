// One row of the summary: what happened to one source file.
#pragma once

#include <QString>

enum class TResultState {
    Converted,         // the result was written
    AlreadyConverted,  // the result existed before; left alone (no --redo)
    Skipped,           // locked without the right password, or no page to convert
    Failed,            // missing, unreadable, not a PDF, damaged, rejected pages, write error
    Stopped,           // Ctrl+C reached it before or while it converted
};

struct TFileResult {
    QString Source;
    int Pages = -1;       // pages converted (or the page count when none were); -1 unknown
    TResultState State = TResultState::Stopped;
    double Seconds = 0;
    QString Result;       // the result's path, or empty
    QString Note;         // "scanned", "password", or the error
    bool Scanned = false;

    bool Ok() const { return State == TResultState::Converted || State == TResultState::AlreadyConverted; }
};

QString StateText(TResultState state);

// One line without tabs or line breaks, and back (the worker protocol).
QString SerializeResult(const TFileResult& result);
bool DeserializeResult(const QString& line, TFileResult& result);
