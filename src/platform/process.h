#pragma once
// The running program and the other processes of this machine: the installer's own file,
// the execute permission of an uninstaller it leaves behind, and whether the game runs.
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/files.h"

namespace varnel::platform {

// A program started without a console of its own (the installer on Windows is a windowed
// program, so that a double click opens no console beside its window) writes its output and
// errors into the console of the program that started it, when that has one and did not
// redirect them. Nothing to do on Linux.
void attach_parent_console();

// The file of the running program in Windows form; empty when it cannot be found.
std::string running_program_path();

// Lets the file at `path` (Windows form) be started as a program: on Linux everyone who may
// read it may run it; Windows needs nothing.
base::Status make_executable(std::string_view path);

// Removes the file of a program that may be the running one (a finished uninstaller) through
// `files`. Where the system keeps a running program's file (Windows), the file is removed when
// the machine starts next instead: no helper process, no command line.
base::Status delete_program_file(FileSystem& files, std::string_view path);

// Whether a process other than this one runs a program whose file name is
// `executable_name` ("gta_sa.exe"), compared ignoring case. On Linux a process counts when
// its program file, its process name or the file name part of its first argument matches,
// so that a game run through a Windows compatibility layer (program file "wine-preloader",
// first argument "C:\Games\SA\gta_sa.exe") is found too.
bool process_running(std::string_view executable_name);

}  // namespace varnel::platform
