// Header ribbon of the XFP screen: the QMR ribbon (header.js, loaded next) with the one XFP
// screen and its Trends screen, no optical link lamps and no debug-comms switch. Leaving offline
// mode here selects no port again: the technician picks the XFP's port himself.
var RIBBON_BOARD = {
  boardType: "K57-XFP",
  screenLinks: { "Nav-Main": SCREENS.xfpMainView, "Nav-Trends": SCREENS.xfpTrends },
  restoresPortAfterOffline: false
};
