// Describe.h — what `stargarden list` and `stargarden info` print: aligned
// text for people, or with json one JSON document for scripts and other tools.
//
//   List("build/plugins", false);
//   Info("build/plugins/QZTunnel.so", true);   // needs no context: makes its own
//
// Info's JSON: {"path", "id", "name", "type" ("effect", "source", "mixer" for
// FFGL 2's type 2, else "other"), "typeCode", "apiVersion",
// "apiMajor", "apiMinor", "version", "description", "about", "parameters":
// [{"index", "name" (trailing spaces trimmed), "exactName", "type", "typeCode",
// "default", "display" (null when the plugin gives none)}]}. List's JSON:
// {"folder", "effects": [{"name", "file", "path", "available", "apiVersion"}]},
// each effect's 1.5 plugin, then the 2.1 forms that are built ("tunnel2").
#pragma once

#include <string>

void List(const std::string& folder, bool json);
void Info(const std::string& path, bool json);
