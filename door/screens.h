#pragma once

// The door's screens, each written against ScreenIo in a file of its own.
//
// How they call one another: the intro shows the title and calls the menu,
// which loops; the form calls its review, the review the preview, the
// preview saves the listing and shows the returning screen, which ends the
// visit. A screen that returns (the instructions, the quit question answered
// N, the review answered N) returns to the loop that called it.

#include "door/screen_io.h"

namespace sgpt {

// title.cpp: the emblem and the door's partners, then Enter.
void ShowTitle(ScreenIo& io);
// intro.cpp: the title, then the door's name and version, then the menu.
[[noreturn]] void ShowIntro(ScreenIo& io);
// menu.cpp: the main menu, and the quit question it asks.
[[noreturn]] void MainMenu(ScreenIo& io);
void ConfirmQuit(ScreenIo& io);
// listing_form.cpp: the listing's questions, then the review.
[[noreturn]] void EnterListing(ScreenIo& io);
// review.cpp: the listing as typed, and whether it is correct.
void ReviewListing(ScreenIo& io);
// preview.cpp: the bulletin entry as it will look, the save, the returning
// screen. It and the returning screen end the visit (ExitToBbs), though
// the compiler cannot see through the interface that they never return.
void PreviewListing(ScreenIo& io);
// instructions.cpp: SGPT.TXT with page pauses.
void ShowInstructions(ScreenIo& io);
// returning.cpp: "Returning to" the BBS, then the normal end.
void ShowReturning(ScreenIo& io);

}  // namespace sgpt
