/*
 * Builds the extended main window and runs Initialize before returning it.
 */
#include "app/MainWindowFactory.h"

std::unique_ptr<TfrmMainExEX> CreateMainWindow(const TMainWindowContext& context) {
    auto window = std::make_unique<TfrmMainExEX>(context);
    window->Initialize();
    return window;
}
