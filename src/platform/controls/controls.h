// Registration of the platform's built-in controls.
#pragma once

namespace plat {

// Registers all built-in controls, each with its class: the platform's start (startup/) calls it
// once, on the first WinInitialize.
void RegisterPlatformClasses();

void RegisterFrameClass();       // WC_FRAME
void RegisterContainerClass();   // WC_CONTAINER
void RegisterMenuClass();        // WC_MENU
void RegisterMleClass();         // WC_MLE
void RegisterMessageBoxClass();  // the message box's own window class
void RegisterHelpClass();        // the help window's client (controls/help/help.h)

}  // namespace plat
