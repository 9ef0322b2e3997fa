// Header ribbon of the QMS2 screens: the QMR ribbon (header.js, loaded next) with the QMS2
// card's two screens and its Trends screen, no optical link lamps and no debug-comms switch.
var RIBBON_BOARD = {
  boardType: "K57-QMS2",
  screenLinks: { "Nav-Main": SCREENS.qms2MainView, "Nav-Advanced": SCREENS.qms2Advanced,
    "Nav-Trends": SCREENS.qms2Trends },
  restoresPortAfterOffline: true
};
