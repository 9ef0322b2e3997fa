// A script of the program's own (qrc:) for the foreign-loads screen to load as its control.
window.foreignScriptRan = true;
