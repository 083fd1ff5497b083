// The game messages: user events the Game posts to itself and handles one
// per OnMessage call.
#pragma once

enum GameMessage
{
    MSG_START_PLAY = 200000,
    MSG_NEW_GAME = 200001,  // p1: base name text (outlives the event), p2: level
    MSG_RESUME_GAME = 200002,
    MSG_QUIT = 200003,
    MSG_LEVEL_LOST = 200004,
    MSG_LEVEL_COMPLETE = 200005,
    MSG_SHOW_MENU = 200006,
    MSG_LOAD_LEVEL = 200007,  // p1: String* with a level file name without ".xml"
};
