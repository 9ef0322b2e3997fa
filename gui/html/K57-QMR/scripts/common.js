// The QMR board's common page specification: every QMR status screen also polls the FPGA0 pages
// of both ends, so that the header's uplink and downlink lamps follow the optical link wherever
// the technician is.

var FAR_STACK_FAULT_BORDER = "3px inset red";

function linkHasFault(page) {
  return !BitSet(page, fpga0_LINK_STATUS, linkStatus_LINK_UP);
}

// A motherboard's receiving side of the link, as the link lamps of the stack view and the optical
// screen show it: in error without light or without the link.
function opticalLinkInError(page) {
  return Boolean(BitSet(page, fpga0_LINK_STATUS, linkStatus_NO_LIGHT)) || linkHasFault(page);
}

function showHeaderLinkLamp(header, lampId, arrowId, fault) {
  header.getElementById(lampId).className = fault ? "status error" : "status good";
  header.getElementById(arrowId).classList.remove("hidden");
}

function showOpticalLinkStatus() {
  var uplinkFault = linkHasFault(consoleFPGA0);
  var downlinkFault = linkHasFault(remoteFPGA0);
  var header = headerDocument();
  // The header frame may still be loading; the next arrival of either page catches up.
  if (header && header.getElementById("uplinkStatus")) {
    showHeaderLinkLamp(header, "uplinkStatus", "uplinkArrow", uplinkFault);
    showHeaderLinkLamp(header, "downlinkStatus", "downlinkArrow", downlinkFault);
  }
  // Without the uplink, what the far stack shows is stale.
  var farStack = document.getElementById("remote_statistics");
  if (farStack) farStack.style.border = uplinkFault ? FAR_STACK_FAULT_BORDER : "initial";
}

var commonspecs = {
  dataset: {
    oneshot: { local: [[], []], remote: [[], []] },
    refresh: { local: [[consoleFPGA0, remoteFPGA0], []], remote: [[], []] }
  },
  elements: [
    { id: "", pages: [consoleFPGA0, remoteFPGA0], operation: showOpticalLinkStatus }
  ]
};
