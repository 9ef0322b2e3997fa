// The QMS2 card's slots in the register cache when a QMS2 screen starts. The cache outlives a
// screen, so it may hold a card that has since been swapped for another on the same port (or
// pages of a QMR unit at the same addresses); a screen that fixes the card type or the factory
// status once must not fix them from that. While online the screen therefore starts from the
// card's own replies; offline the cache (a snapshot) is all there is and is replayed as usual.

var QMS2_CARD_SLOTS = [A0Addr, A2Addr, idata, tdata, QMS_EEPROM, B0Addr, B2Addr];
var QMS2_PRESENCE_KEYS = ["A0existsQMS", "B0exists"];

function replayOrForgetCardSlots() {
  if (offlineModeOn()) {
    loadCachedMediaConverteri2c();
    return;
  }
  QMS2_CARD_SLOTS.forEach(function (slot) {
    i2c.local[0][slot] = null;
  });
  persisti2c();
  QMS2_PRESENCE_KEYS.forEach(function (key) {
    sessionStorage.removeItem(key);
  });
}
