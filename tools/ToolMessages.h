// pkgbuild's texts, each written once: the command line's usage and refusals, the findings of
// the project check, and the errors of building, listing and extracting a package. Users and
// scripts read them word for word (tests compare them byte for byte), so a change of wording is
// a change of the tool. Texts the platform layer already shows (SCannotWriteFile) come from its
// catalogue, never from a copy here.
#pragma once

#include "PlatformMessages.h"

// Files of any kind
inline constexpr const char* SCannotReadFile = "Cannot read file %s";
inline constexpr const char* SCannotReadDate = "Cannot read the date of %s";

// The command line (pkgbuild.cpp)
inline constexpr const char* SPkgbuildUsage =
    "usage: pkgbuild build <project.xml> --stub <Install.exe> --library <Varnel.dll> --out <Package.exe>"
    " [--base-dir <folder>] [--data-file] [--split-above <bytes>]\n"
    "       pkgbuild check <project.xml> [--base-dir <folder>]\n"
    "       pkgbuild list <Package.exe> [--raw]\n"
    "       pkgbuild extract <Package.exe> <folder>\n"
    "       pkgbuild --help | -h | --version\n";
// The whole text is one literal made of adjacent pieces, so every line carries its own \n. The
// default of --split-above is spelled out in it: 1024 * 1024 * 1024 = 1073741824. A changed
// default or option has to be changed here too.
inline constexpr const char* SPkgbuildHelp =
    "Builds installer packages: a copy of Install.exe carrying Varnel.dll, the packed files and\n"
    "the installation script as resources.\n"
    "\n"
    "Commands:\n"
    "  build    packs the files that the project description's <file source=...> elements name\n"
    "           and writes the package given by --out (never one of the inputs).\n"
    "             --stub      the bare Install.exe (a console program carrying no package)\n"
    "             --library   Varnel.dll (a library exporting Install, UnInstall, ErrorStr,\n"
    "                         SetMsgProc and SetQueryProc), from the same kit as the stub:\n"
    "                         both 32-bit (build/i686) or both 64-bit (build/x86_64)\n"
    "             --out       the package to write\n"
    "             --base-dir  where relative source paths start (default: the project's folder)\n"
    "             --data-file the packed files go into a data file beside the package, named\n"
    "                         as --out with the extension .vnd (Setup.exe and Setup.vnd); the\n"
    "                         package holds its size and SHA-256 and installs only with it\n"
    "             --split-above  a package that would be larger than this many bytes gets a\n"
    "                         data file on its own (default 1073741824, 1 GiB: Windows loads\n"
    "                         no program of 2 GB or more, and a 32-bit Install.exe must find\n"
    "                         room for its whole image in its address space)\n"
    "  check    reads the project as the install and uninstall runs will and prints one line\n"
    "           per finding (file:line: error|warning: <element>: what); every build runs it\n"
    "           first, and an error stops the build.\n"
    "             --base-dir  as for build\n"
    "  list     shows the package's files: date, attributes, size, form and path.\n"
    "             --raw       the script and the numbers as the script holds them\n"
    "  extract  writes Varnel.dll, DataBlob.bin (the data blob), Script.xml (the script) and\n"
    "           every packaged file under files/<group path>/ with its date into the folder.\n"
    "  list and extract read the data file beside a package that has one; extract refuses a\n"
    "  data file that is not the one the package was built with.\n"
    "\n"
    "Exit codes: 0 done, 1 an error (the message says which), 2 a wrong command line.\n";
// The first blank takes the output path, the second the input that has the same place.
inline constexpr const char* SOverwritesInput = "--out %s would overwrite the input %s";
inline constexpr const char* SBadSplitAbove = "--split-above takes a number of bytes, not %s";
// Adjacent literals are joined with nothing between them, so the blank at the end of a piece keeps
// two words apart. The same holds for the other split texts below.
inline constexpr const char* SOutFolderMissing =
    "the folder %s of --out %s does not exist: create it first, or give --out a "
    "path in an existing folder";
// Ends with a blank because a message follows directly.
inline constexpr const char* SErrorPrefix = "pkgbuild: ";
// Takes three values in this order: the tool's version, the script version and the zlib version.
inline constexpr const char* SVersionLine = "pkgbuild %s (script version %s, zlib %s)";
inline constexpr const char* SOptionNeedsValue = "option %s needs a value";
inline constexpr const char* SOptionMissing = "option %s is missing";
inline constexpr const char* SUnknownOptionOf = "unknown option %s";
inline constexpr const char* SWrongArgumentCount = "wrong number of arguments for %s";
inline constexpr const char* SNoCommand = "no command given";
inline constexpr const char* SUnknownCommand = "unknown command %s";
// The outcome of check and build: SErrorsFound counts with SOneError or SSomeErrors.
inline constexpr const char* SOneError = "1 error";
// Serves counts other than one; SOneError keeps "1 errors" from appearing.
inline constexpr const char* SSomeErrors = "%s errors";
// The second blank takes a finished phrase, not a number: "app.xml: 3 errors found".
inline constexpr const char* SErrorsFound = "%s: %s found";
// The form for a build, which also says that no package was written.
inline constexpr const char* SErrorsFoundNothingBuilt = "%s: %s found, nothing built";
inline constexpr const char* SNoErrorsFound = "%s: no errors found";
// The fourth blank touches the word before it, because SInDataFile brings its own leading blank:
// "Built Setup.exe (3 files, 900 bytes of packed files in Setup.vnd, 5000 bytes in all)". With an
// empty text there, the sentence still reads correctly.
inline constexpr const char* SBuilt = "Built %s (%s files, %s bytes of packed files%s, %s bytes in all)";
// Where SBuilt and the listings name the data file beside a package.
inline constexpr const char* SInDataFile = " in %s";
// A printf format: the share done, the megabytes to pack, the rate, and blanks over the last line's rest.
inline constexpr const char* SProgress = "\rpkgbuild: %5.1f%% of %.1f MB packed, %.1f MB/s%s";

// Reading a project (ProjectLoader.h): findings of its markup, code page and source folders
inline constexpr const char* SUtf16Project = "the project is UTF-16 text; save it as UTF-8 or in the ANSI code page";
inline constexpr const char* SCommentInMarkup = "a comment <!-- --> is not part of the script's markup; remove it";
// The hint about UTF-8 is there because an XML declaration is where an encoding is usually named,
// and the loader recognises UTF-8 without one.
inline constexpr const char* SDeclarationInMarkup =
    "a declaration <?...?> is not part of the script's markup; remove it "
    "(a UTF-8 project needs none)";
// The blank sits between the literal <! and >, so it takes the bare word: DOCTYPE gives
// "<!DOCTYPE>".
inline constexpr const char* SMarkupDeclaration = "<!%s> is not part of the script's markup; remove it";
inline constexpr const char* SEmptyElement =
    "an empty-element tag <%s .../> is not part of the script's markup; "
    "write <%s ...></%s>";
inline constexpr const char* SNotClosed = "not closed: </%s> on line %s comes first; write </%s> before it";
inline constexpr const char* SNeverClosed = "not closed: the file ends first; write </%s>";
// The reverse case of SNotClosed: the closing tag matches no open element, so the text names the
// innermost open one and its line to show where the nesting stands.
inline constexpr const char* SClosesNothing = "</%s> closes no open element; the one open is <%s> on line %s";
// The second blank suits the list from KnownCodePages: "codepage" 1253 ends with "use 1250, 1251
// or 1252".
inline constexpr const char* SUnknownCodePage = "\"codepage\" %s is not a code page the builder knows; use %s";
// Takes the place of the text, the character as ToCodePage names it, and the code page. For
// example, 'é' (U+00E9) exists in 1252 but not in 1251.
inline constexpr const char* SNotInCodePage =
    "%s: the character %s has no place in code page %s, the script's ANSI "
    "code page; leave it out or name another code page in the root's \"codepage\"";
inline constexpr const char* SNotIntegerParam = "\"%s\": '%s' is not a valid integer value";
inline constexpr const char* SSourceFolderMissing = "source folder %s not found";
// Kept apart from SSourceFolderMissing: here the path exists but is something else, so the user
// has to correct the path and not create a folder.
inline constexpr const char* SSourceNotFolder = "source %s is not a folder";
inline constexpr const char* SFolderUnreadable = "cannot read the folder %s";
// Takes the file, the code page and, last, the reason, which follows the colon as a phrase of its
// own.
inline constexpr const char* SNameNotInCodePage = "the name of %s cannot be written in code page %s: %s";
// Such names can turn up when the sources lie on another system: a colon, for instance, is legal
// in a Linux file name but not in a Windows one.
inline constexpr const char* SNameNotForWindows = "the name of %s cannot be a Windows file name; rename it or exclude it";
inline constexpr const char* SCannotReadProject = "Cannot read %s";

// Checking a project (ProjectCheck.h): its findings. A finding reads
// "file:line: error: <element>: text", or "warning: " for one that does not stop a build.
inline constexpr const char* SErrorFinding = "error: ";
// Like SErrorFinding it ends in a blank, since the element follows directly.
inline constexpr const char* SWarningFinding = "warning: ";
// The last blank takes a complete hint that begins with its own "; ", so there is no blank or
// punctuation before it, and an empty hint leaves a clean ending.
inline constexpr const char* SUnknownElement = "unknown element in <%s>%s";
// First the element in which it was found, then the one where it belongs.
inline constexpr const char* SMisplacedElement = "not allowed in <%s>; it belongs in <%s>";
inline constexpr const char* SSubtagsIgnored = "<%s> takes no subtags; this one is ignored";
inline constexpr const char* SUnknownParam = "unknown parameter \"%s\"%s";
// Takes the version given and then the lower and upper limits.
inline constexpr const char* SVersionRange = "version %s is outside %s to %s: every run refuses the script";
inline constexpr const char* SVersionMissing = "no version given; the package gets %s";
// The value given is reduced to one byte: 257 is 256 + 1, so the text says that it acts as 1.
inline constexpr const char* SLowBitsOnly = "\"%s\": only the low 8 bits of %s count, so it acts as %s";
// The last blank takes the permitted values as a phrase that fits after "must be", such as "0, 1
// or 2".
inline constexpr const char* SBadChoice = "\"%s\" is %s; it must be %s";
// The last blank has to start with a verb, because it continues "which".
inline constexpr const char* SIgnoredChoice = "\"%s\" is %s, which %s";
inline constexpr const char* SUnknownRootKey = "\"hkey\" %s is no root key; use %s";
inline constexpr const char* SBadValueType = "\"type\" %s is no registry value type; use %s";
// Differs from SBadValueType in the consequence it states: the value is left out of the registry.
inline constexpr const char* SIgnoredValueType = "\"type\" %s is no registry value type: nothing is written; use %s";
// The eighth bit and those above it are dropped: 129 is 128 + 1, so it acts as 1.
inline constexpr const char* SLowSevenBitsOnly = "\"type\": only the low 7 bits of %s count, so it acts as %s";
inline constexpr const char* SBadIntegerData = "the text '%s' is not a valid integer value";
// "0A FF" has the required form; "0AFF", or two blanks between the numbers, does not.
inline constexpr const char* SBadBinaryData = "the text must be two-digit hexadecimal numbers separated by single blanks";
// Takes the parameter, the beginning that looks like a macro, and the list of known macros.
inline constexpr const char* SUnknownMacro = "\"%s\" begins with %s, which is not one of the macros %s";
inline constexpr const char* SNotMacroChoice = "\"%s\": '%s' is neither an integer nor all";
// The blank stands before "needs", so it takes a noun phrase in the singular.
inline constexpr const char* SPerUserNeedsAdmin =
    "a package for one user (peruser) has no administrator rights, "
    "which %s needs";
inline constexpr const char* SDisplayVersionNotDotted =
    "\"displayversion\" '%s' is not a version of dotted numbers such as "
    "2.4.1: every install refuses the script";
inline constexpr const char* SNoFolderChosen =
    "\"instpathedit\" is %s and \"uninstall\" is set: without a folder on the "
    "command line the install fails (\"The installation folder must be a full "
    "path\"); use 0, 1 or 2";
// Windows separates registry keys by backslashes, so an id such as A\B would name a key B inside a
// key A.
inline constexpr const char* SIdBackslash =
    "\"id\" holds a backslash: the entry would be nested out of sight in the list "
    "of installed programs; use letters, digits, dots and dashes";
inline constexpr const char* SFolderInName =
    "the file's name %s holds a folder, which the install does not create; give "
    "the group the path of that folder and the file its name alone";
// The first blank says where the macro was found, the second names the macro. The text is about
// macros in the middle of a value, which remain literal.
inline constexpr const char* SMacroNotAtStart =
    "%s: the macro %s is not at the start, so it is written as it stands; "
    "a macro is replaced only at the very start of a value";
// The blank takes "include" or "exclude", the parameters that filter the folder a group's "source"
// names.
inline constexpr const char* SPatternWithoutSource = "\"%s\" acts only with \"source\", the folder to pack; it is ignored";
// What follows is glued on and begins with a colon, as SIdMeans and SNameMeans do: "id" is
// missing: the key of the uninstall registration.
inline constexpr const char* SMissingParam = "\"%s\" is missing%s";
// Gives a free explanation the same leading colon, so that it fits the end of SMissingParam.
inline constexpr const char* STypeMissingMeans = ": %s";
inline constexpr const char* SMissingText = "%s is missing";
inline constexpr const char* SBuilderFills = "\"%s\" is filled in by the builder; the value given is replaced";
// This and SSourceNotFile separate a path that does not exist from one that exists but is, say, a
// folder.
inline constexpr const char* SSourceFileMissing = "source file %s not found";
inline constexpr const char* SSourceNotFile = "source %s is not a file";
inline constexpr const char* SSameTarget = "%s is also written by the <file> on line %s";
inline constexpr const char* SNoUninstaller = "\"uninstall\" is set but no group with path [Install Path] packs UnInstall.exe";
// Takes the kind, the path and the consequence: "COM server x.dll is not in the package: the
// install fails".
inline constexpr const char* SNotPackaged = "%s %s is not in the package%s";
// The finding stands at the element that comes too early; the line is that of the group which
// installs what it needs.
inline constexpr const char* SBeforeInstalled = "comes before the <group> on line %s that installs %s, which it needs";
// The uninstall counterpart of SBeforeInstalled: here the element comes too late, since the group
// on the line named has already deleted the file.
inline constexpr const char* SAfterDeleted =
    "at uninstall it comes after the <group> on line %s, which deletes %s "
    "before it is needed; put it before that group";
// Covers names such as ".." or ". ", which contain no real file name.
inline constexpr const char* SNameLeavesFolder =
    "the file's name \"%s\" is only dots and blanks, which names the group's "
    "folder or its parent: the engine refuses it";
// Takes the kind, the path and an optional hint. With SVariableHint as the hint, the semicolon it
// begins with joins the two sentences.
inline constexpr const char* SPathNotFull = "%s %s is not a full path after its macros are expanded: the engine refuses it%s";
// Same condition as SPathNotFull, but the uninstall carries on, so the two texts must not be
// merged.
inline constexpr const char* SPathNotFullSkipped =
    "%s %s is not a full path after its macros are expanded: the uninstall "
    "skips it with a warning%s";
inline constexpr const char* SVariableHint =
    "; environment variables such as %s are not expanded: begin with a macro such "
    "as [Program Files] or [Install Path]";
// For a variable within a path, where SVariableHint's advice about how to begin would not help.
inline constexpr const char* SVariableInPath = "%s %s holds %s, which is not expanded: the text is used as it stands";
// The 2 is the literal value of the parameter named in the first blank, not a count.
inline constexpr const char* SWideDeletion =
    "\"%s\" 2 on %s: the uninstall refuses to delete all contents of a drive, "
    "share or system folder";
inline constexpr const char* SSharedKey = "\"deletable\" on %s, which every product shares: the uninstall keeps it";
inline constexpr const char* SProgramNotPackaged = "program %s is not in the package%s";
// Order matters here because a folder that still holds something is not removed. If the group on
// the line named runs first, its folder is not yet empty and remains.
inline constexpr const char* SStaysAtUninstall =
    "at uninstall it comes after the <group> on line %s, which removes %s only "
    "when it is empty, so that folder stays; put this group before that one";
// What SUnknownElement and SUnknownParam add: the nearest known name, or the known ones.
inline constexpr const char* SNoneKnown = "; none is known here";
// The leading "; " lets this and SKnownHere follow SUnknownElement or SUnknownParam unchanged.
inline constexpr const char* SDidYouMean = "; did you mean %s?";
inline constexpr const char* SKnownHere = "; known here: %s";
// What SMissingParam adds for the root's id and name.
inline constexpr const char* SIdMeans = ": the key of the uninstall registration";
inline constexpr const char* SNameMeans = ": the name in the list of installed programs";
// What fills the %s of SPerUserNeedsAdmin.
inline constexpr const char* SMachineRootKey = "HKEY_LOCAL_MACHINE";
// The advice in brackets travels with the name, so the full sentence ends "which HKEY_CLASSES_ROOT
// (use HKEY_CURRENT_USER\Software\Classes) needs".
inline constexpr const char* SClassesRootKey = "HKEY_CLASSES_ROOT (use HKEY_CURRENT_USER\\Software\\Classes)";
inline constexpr const char* SMachineComServer = "a COM server registered for the machine";
inline constexpr const char* SSystemVariable = "a system environment variable";
// What the path findings (SPathNotFull, SNotPackaged and their neighbours) name first.
inline constexpr const char* SGroupFolderNamed = "group folder";
// These names stand at the start of a finding and directly before a path, hence lower case, with
// no article and no closing blank.
inline constexpr const char* SProgramNamed = "program";
inline constexpr const char* SComPlugInNamed = "COM plug-in";
inline constexpr const char* SComServerNamed = "COM server";
inline constexpr const char* SLicencePlugInNamed = "licence plug-in";
inline constexpr const char* SLicenceTextNamed = "licence text";
inline constexpr const char* STheText = "the text";
// What SProgramNotPackaged and SNotPackaged add.
inline constexpr const char* SUninstallSkipsIt = ": the uninstall skips it with a warning";
// Begins with a colon like its neighbour, because it states a consequence; SMustExistOnTarget
// begins with a semicolon because it gives advice.
inline constexpr const char* SInstallFails = ": the install fails";
inline constexpr const char* SMustExistOnTarget = "; make sure it exists on the target machine";

// Building a package from a project (ProjectBuilder.h)
inline constexpr const char* SUnsupportedSubtagIn = "Unsupported subtag <%s> found in <%s> in %s";
// Takes the subtag, the element that holds it and the project.
inline constexpr const char* SSourceOfFileMissing = "Source file %s of <file>%s</file> not found";
inline constexpr const char* SFileWithoutSource = "A <file> element in %s names no source file";

// Packing the files (BlobWriter.h)
inline constexpr const char* SCannotCompressChunk = "Cannot compress a chunk";
inline constexpr const char* SChangedWhilePacked = "%s changed while it was packed";
// 2 GiB is 2147483648 bytes, one more than a signed 32-bit number can hold.
inline constexpr const char* STooLargeForPackage = "%s is too large for a package (2 GiB at most)";

// Writing a package (PackageWriter.h): the stub and the library
inline constexpr const char* SStubNotConsole = "%s is not a console program: give Install.exe as the stub";
inline constexpr const char* SStubIsUninstaller = "%s is the kit's UnInstall.exe: give the kit's Install.exe as the stub";
inline constexpr const char* SStubNotInstaller =
    "%s is not the kit's Install.exe (it lacks the kit's mark): give Install.exe "
    "as the stub";
inline constexpr const char* SStubCarriesPackage = "%s already carries a package: give the bare Install.exe as the stub";
inline constexpr const char* SLibraryNotDll = "%s is not a library: give Varnel.dll as the library";
inline constexpr const char* SLibraryLacksExport = "%s does not export %s: give Varnel.dll as the library";
// Takes a path and a bitness twice: "Install.exe is a 64-bit program but Varnel.dll is a 32-bit
// library". The words fit after "a" in both places.
inline constexpr const char* SKitsMixed =
    "%s is a %s program but %s is a %s library: take both from the same kit "
    "(build/i686 or build/x86_64)";

// Program files and their resources (PeImage.h, ResourceTree.h)
inline constexpr const char* SNotPeFile = "%s is not a PE file";
// The texts down to SInvalidAlignment share the opening of SNotPeFile, and the part in brackets
// tells which header check failed.
inline constexpr const char* SHeadersTruncated = "%s is not a PE file (truncated headers)";
inline constexpr const char* SOptionalHeaderShort = "%s is not a PE file (short optional header)";
inline constexpr const char* SDirectoriesOutside = "%s is not a PE file (data directories outside the optional header)";
inline constexpr const char* SInvalidAlignment = "%s is not a PE file (invalid alignment)";
inline constexpr const char* SNotPe32 = "%s is neither PE32 nor PE32+";
inline constexpr const char* SDamagedSectionTable = "%s has a damaged section table";
// Raised by the resource tree's reader for an entry of the wrong kind, an empty name or too many
// entries.
inline constexpr const char* SDamagedResources = "%s has a damaged resource directory";
// Separate from SDamagedResources so that a directory pointing outside the image's sections can be
// told from one that is malformed inside.
inline constexpr const char* SResourcesOutsideSections = "%s has a damaged resource directory (address outside the sections)";
inline constexpr const char* SNoResourceEntry = "%s has no resource directory entry";
inline constexpr const char* SNoRoomForSection = "%s has no room for another section header";
// Offers an unsigned copy as the way out, since a certificate table at the end of the file could
// be cut off, while one in the middle could not without moving what follows.
inline constexpr const char* SMisplacedCertificates =
    "%s has a certificate table that is not at the end of the file, so its signature cannot be "
    "removed: give an unsigned copy";

// Reading a package (PackageReader.h): pkgbuild list and extract
inline constexpr const char* SNoResource = "%s holds no resource %s (%s)";
// What SNoResource names last: the resource that is missing.
inline constexpr const char* SLibraryResourceNamed = "library";
inline constexpr const char* SScriptResourceNamed = "script";
// The listing of pkgbuild list, and with --raw its numbers under the script. The headings stand
// above columns of these widths.
inline constexpr const char* SListSummary = "%s: %s files, %s (data blob %s%s, %s %s, script %s)";
// The gaps are part of the layout: changing one moves a heading away from its column.
inline constexpr const char* SListHeading = "Date                 Attr        Size  Form   File";
inline constexpr const char* SCompressedForm = "zlib";
// With six letters the longest form name; the Form column is seven wide, which leaves one blank
// before the path.
inline constexpr const char* SStoredForm = "stored";
inline constexpr const char* SListLibrary = "%s: %s bytes";
// The second blank again suits SInDataFile: "Data blob: 900 bytes in Setup.vnd".
inline constexpr const char* SListBlob = "Data blob: %s bytes%s";
inline constexpr const char* SListDataFileDigest = "Data file SHA-256: %s";
// The number headings are set to the right, above the last digits of right-aligned columns.
inline constexpr const char* SListRawHeading = "       pos       size comp        date  attr  file";
inline constexpr const char* SMemberError = "%s: %s: %s";
inline constexpr const char* SInvalidMember = "Invalid member position %s or size %s";
// Takes the member's position and the size of the data, so the reader can see by how much the
// member misses.
inline constexpr const char* SMemberBeyondEnd = "Member at %s lies beyond the end of the data (%s bytes)";
inline constexpr const char* SStoredMemberShort = "Stored member at %s ends before its %s bytes";
// This and SCompressedMemberLong are opposite failures of one expectation: the data ends before
// the recorded size is reached, or goes on after it.
inline constexpr const char* SCompressedMemberShort = "Compressed member at %s ends before its %s bytes";
inline constexpr const char* SCompressedMemberLong = "Compressed member at %s holds more than its %s bytes";
// For a stream that zlib itself rejects, as opposed to one that merely has the wrong length.
inline constexpr const char* SMemberDamaged = "Compressed member at %s is damaged (no valid zlib stream, or a wrong checksum)";
// Meant for paths such as "..\x", which would be written outside the folder the user named.
inline constexpr const char* SPathLeavesFolder = "Packaged path %s leaves the extraction folder";
inline constexpr const char* SFileWithoutName = "%s lists a file without a name";
inline constexpr const char* SScriptTooLarge = "%s holds a script of %s bytes, more than any package's script";
// The resource numbers are written out in the text, so they have to be kept in step with those the
// package uses.
inline constexpr const char* SNoBlob = "%s holds neither a data blob (resource 202) nor the description of a data file (204)";
inline constexpr const char* SPackageDataFileMissing = "The data file %s is missing: it must lie beside %s";
// Takes the file, the bytes present and the bytes expected: "The data file Setup.vnd is
// incomplete: 500 of its 900 bytes".
inline constexpr const char* SPackageDataFileShort = "The data file %s is incomplete: %s of its %s bytes";
// Names the data file first and the package second, the same order as in SPackageDataFileMissing.
inline constexpr const char* SPackageDataFileChanged = "The data file %s has changed since %s was built (its size or digest differs)";

// The errors of a wrong input file or a damaged package, with which pkgbuild ends: what the user
// guide's list of pkgbuild's messages explains, each with its cause (a test holds the two
// together). The findings of the project check, the command line's refusals and the errors of
// odd program files (a damaged section table, say) are not in it.
inline constexpr const char* PkgbuildErrorMessages[] = {
    // the inputs of a build
    SCannotReadFile, SOverwritesInput, SOutFolderMissing, SNotPeFile, SStubNotConsole, SStubIsUninstaller,
    SStubNotInstaller, SStubCarriesPackage, SLibraryNotDll, SLibraryLacksExport, SKitsMixed, SMisplacedCertificates,
    STooLargeForPackage, SChangedWhilePacked,
    // a package to list or extract
    SNoResource, SNoBlob, SScriptTooLarge, SFileWithoutName, SInvalidMember, SMemberBeyondEnd, SStoredMemberShort,
    SCompressedMemberShort, SCompressedMemberLong, SMemberDamaged, SPathLeavesFolder,
    // its data file
    SPackageDataFileMissing, SPackageDataFileShort, SPackageDataFileChanged,
};
