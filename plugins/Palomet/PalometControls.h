// What Palomet.dll's licence window is made of, for the plug-in and for the programs that drive
// it from outside (tests, automation): the window class, the control identifiers, the button
// texts and the sizes.
#pragma once

constexpr const char* PalometWindowClass = "PalometLicenseWindow";

// Control identifiers. None is IDOK: a dialog-style message loop turns the Enter key into
// IDOK, and Enter must never accept a licence by accident; it presses only the button that
// has the focus.
constexpr int PalometTextId = 100;    // the read-only edit control holding the licence text
constexpr int PalometAcceptId = 101;  // accept mode only
constexpr int PalometRefuseId = 102;  // accept mode only
constexpr int PalometCloseId = 103;   // without accept mode only
constexpr int PalometHelpId = 104;    // only when a help handler is set

// The letter after "&" is the button's mnemonic: Alt and that letter press the button.
constexpr const char* PalometAcceptText = "I &accept";
constexpr const char* PalometRefuseText = "I do &not accept";
constexpr const char* PalometCloseText = "&Close";
constexpr const char* PalometHelpText = "&Help";

// Outer window sizes in pixels. SetSize values of 0 or less select the default; smaller
// positive values are raised to the minimum, which still shows the text and every button.
constexpr int PalometDefaultWidth = 600;
constexpr int PalometDefaultHeight = 450;
constexpr int PalometMinimumWidth = 380;
constexpr int PalometMinimumHeight = 220;
