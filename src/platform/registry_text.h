#pragma once
// The registry export text format that registry editors import and export:
//
//   Windows Registry Editor Version 5.00
//
//   [HKEY_LOCAL_MACHINE\SOFTWARE\Torlane]
//   @="default value"
//   "name"="text with \\ and \" escaped"
//   "count"=dword:0000000a
//   "other"=hex(7):41,00,00,00,00,00
//
// Files are written in UTF-16LE with a byte-order mark and CRLF line ends, as registry
// editors write them: that is the form a compatibility layer's editor imports with every
// character intact (it reads files without the mark in the ANSI code page). Strings holding
// control characters, zero units or unpaired surrogates are written as hex(1) bytes, since
// the quoted form has no escape for them. Reading also takes UTF-8 with or without its
// mark, "[-key]" and "name"=- deletions, comments, and hex lines continued with "\".
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/registry.h"
#include "platform/registry_tree.h"

namespace varnel::platform {

// The whole file for the tree of one root.
std::string format_registry_file(const RegistryKey& tree, RegistryRoot root);

// The tree of one root from a file's bytes. Anything that is not this format, or a line
// that it cannot read, or a key of the other root, is refused (13) with the line's number;
// an empty file is an empty tree.
Result<RegistryKey> parse_registry_file(std::string_view bytes, RegistryRoot root);

}  // namespace varnel::platform
