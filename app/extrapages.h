#pragma once
// Extra pages for the end-to-end tests: a compiled resource file named by the environment
// variable VAREN_EXTRA_PAGES is added to the program's own pages, so that test pages can run
// under "qrc:" with the real bridge. Built only with VAREN_TEST_HOOKS (test builds): those pages
// get the bridge's file access, so the shipped program must not load any. The variable is set
// only by the test harness; the shipped pages do not depend on it.
//
// Thread: the GUI thread, once at start-up, before any page loads. Owner: none (free function).
namespace ExtraPages {

// Registers the resource file if the variable names one; an unreadable file is reported in the
// debug output and otherwise ignored.
void registerFromEnvironment();

} // namespace ExtraPages
