#pragma once
// The game's main, called by the SDK start-up entry.

int GameMain(int argc, char** argv);
