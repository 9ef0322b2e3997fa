// The QMR board's common page specification: every QMR status screen also polls the FPGA0 pages
// of both ends, so that the header's uplink and downlink lamps follow the optical link wherever
// the technician is.

var NEAR_FPGA0_PAGE = 0x42;
var FAR_FPGA0_PAGE = 0x62;
var FPGA0_LINK_STATUS = 0x06;
// Set while the optical link of that end is up; clear means a link fault.
var LINK_UP_MASK = bit4;
var FAR_STACK_FAULT_BORDER = "3px inset red";

function linkHasFault(page) {
  return !BitSet(page, FPGA0_LINK_STATUS, LINK_UP_MASK);
}

function showHeaderLinkLamp(header, lampId, arrowId, fault) {
  header.getElementById(lampId).className = fault ? "status error" : "status good";
  header.getElementById(arrowId).classList.remove("hidden");
}

function showOpticalLinkStatus() {
  var uplinkFault = linkHasFault(NEAR_FPGA0_PAGE);
  var downlinkFault = linkHasFault(FAR_FPGA0_PAGE);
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
    refresh: { local: [[NEAR_FPGA0_PAGE, FAR_FPGA0_PAGE], []], remote: [[], []] }
  },
  elements: [
    { id: "", pages: [NEAR_FPGA0_PAGE, FAR_FPGA0_PAGE], operation: showOpticalLinkStatus }
  ]
};
