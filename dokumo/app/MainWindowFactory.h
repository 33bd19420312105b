// The created main window (the extended one), and its registration as a
// built-in window for the language templates.
#pragma once

#include <memory>

#include "ui/MainWindowEx.h"

std::unique_ptr<TfrmMainExEX> CreateMainWindow(const TMainWindowContext& context);
