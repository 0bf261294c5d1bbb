// The show's imports from the page (web/page.js provides the Module hooks).
mergeInto(LibraryManager.library, {
  // Asynchronous: the show is suspended until the page calls wakeUp, with
  // the number of key presses that arrived meanwhile.
  web_wait_retrace: function (period) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['retraceWait'](period >>> 0, wakeUp);
    });
  },
  browser_pow: function (x, y) {
    return Math.pow(x, y);
  },
  web_period_due: function () {
    return Module['retraceDue']();
  },
  web_period_image: function (period, rgba, colours) {
    Module['retraceImage'](period >>> 0, rgba >>> 0, colours >>> 0);
  },
});
