// Draws the looks off the page's main thread, where the show's retraces and
// explore mode's seeks run: web/looks.js hands this worker the #look canvas
// once, then each picture to draw with its look and the canvas's size.
importScripts('look_shader.js', 'look_drawing.js');

let painter = null;
let failed = false;
let waiting = null;  // the newest picture that came before the painter was ready

function paint(data) {
  if (!failed) painter.paint(new Uint8Array(data.pixels), data.look, data.w, data.h);
  // Drawn once the frame has gone to the screen, where workers can tell.
  const done = () => self.postMessage({ done: data.serial });
  if (typeof self.requestAnimationFrame === 'function') self.requestAnimationFrame(done);
  else done();
}

self.onmessage = ({ data }) => {
  if (data.canvas !== undefined) {
    self.retraceLookDrawing.make_painter(data.canvas, self.retraceLookSource, data.options).then((made) => {
      painter = made;
      self.postMessage({ kind: painter.kind });
    }, (error) => {
      // The exact picture under the canvas stays in sight.
      failed = true;
      self.postMessage({ kind: 'none', error: String(error) });
    }).then(() => {
      if (waiting !== null) paint(waiting);
      waiting = null;
    });
    return;
  }
  if (painter === null && !failed) waiting = data;
  else paint(data);
};
