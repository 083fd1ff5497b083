// The files in memory behind the native ReadXmlFile and WriteXmlFile of
// the console fuzzers (native_stubs.cpp).
#pragma once

#include <string>

void SetMemoryFile(const std::string& name, const std::string& text);
// False when no file of that name was set or written.
bool GetMemoryFile(const std::string& name, std::string* text);
void ClearMemoryFiles();
