// File names as DOS sees them: 8.3 short names in upper case, and the * and ? wildcards of
// directory search. Pure text functions; nothing here touches the host.
#pragma once
#include <string>
#include <string_view>

namespace vantor::dos {

// Upper case as DOS folds names: ASCII letters only. Bytes above 127 are left alone because
// their meaning depends on the code page, which DOS folds through its country table.
std::string dos_upper(std::string_view text);
bool same_name(std::string_view a, std::string_view b);  // equal without regard to ASCII case

// A character DOS accepts in a file name: letters, digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~.
// Only printable ASCII is taken, so that every listed name can be typed back in.
bool valid_name_char(char c);

// The name as a directory search shows it: upper case when `hostName` is a valid 8.3 name
// (one to eight name characters, optionally a dot and one to three extension characters),
// empty when DOS could not hold it (too long, a second dot, a blank, a character DOS refuses).
std::string short_name(std::string_view hostName);

// The name DOS stores for a new file: upper case, the name cut to eight characters and the
// extension to three, as DOS truncates silently. Empty when DOS would refuse the name (an
// invalid character, a second dot, nothing before the dot).
std::string stored_name(std::string_view requested);

bool has_wildcards(std::string_view name);

// DOS search semantics: pattern and name are both laid out as an 11-character FCB name
// (8 name + 3 extension, blank padded); `*` fills the rest of its field with `?`, and `?`
// matches any character including the padding. So "*.REC" matches every name with that
// extension, "*.*" everything, "A?" both "A" and "AB", and characters after a `*` in the same
// field are ignored, as they are by DOS. "." and ".." are laid out as themselves.
bool name_matches(std::string_view pattern, std::string_view name);

}  // namespace vantor::dos
