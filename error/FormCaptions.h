// The texts a language file gives a window: its element under `Forms`
// (named after the window's component name, or after its class with the
// component name in a `name` attribute) sets the window's `Caption` and the
// `Caption` of every named component it lists, at any nesting.
//
// UI thread only.
#pragma once

class QWidget;
class TLanguageItem;

// False without a language item or document; a missing window element
// leaves every text as it is (true).
bool ApplyFormCaptions(QWidget* form, const TLanguageItem* item);
