#pragma once

// For a test program built with the studio's own main() (t388_start_through_main in
// start_through_main.cmake): the program defines wrappedStudioMain, which main()'s call of
// studioMain reaches; it adds the test's options to the ones main() passed and hands them
// to realStudioMain, the studio's start-up itself.

#include "app/StudioMain.h"

#include <type_traits>

static_assert(std::is_same_v<decltype(&studioMain), int (*)(int &, char **, const StudioRunOptions &)>,
              "studioMain's signature changed: T388_STUDIO_MAIN_SYMBOL in start_through_main.cmake names it");

int wrappedStudioMain(int &argc, char **argv,
                      const StudioRunOptions &options) __asm__("__wrap_" T388_STUDIO_MAIN_SYMBOL);
int realStudioMain(int &argc, char **argv, const StudioRunOptions &options) __asm__("__real_" T388_STUDIO_MAIN_SYMBOL);
