// The function through which the render device and the input module write
// to the log: one String per line, without a prefix of their own (the
// Application's callbacks add "d3d: " and "input: ").
#pragma once

class String;

typedef void (*LogCallback)(const String& line);
