// Draws the looks off the page's main thread, where the show's retraces and
// explore mode's seeks run: web/looks.js hands this worker the #look canvas
// once, then each picture to draw with its look and the canvas's size.
importScripts('look_shader.js', 'look_drawing.js');

let painter = null;

self.onmessage = ({ data }) => {
  if (data.canvas !== undefined) {
    painter = self.retraceLookDrawing.make_painter(data.canvas, self.retraceLookShader, data.options);
    self.postMessage({ kind: painter.kind });
    return;
  }
  painter.paint(new Uint8Array(data.pixels), data.look, data.w, data.h);
  // Drawn once the frame has gone to the screen, where workers can tell.
  const done = () => self.postMessage({ done: data.serial });
  if (typeof self.requestAnimationFrame === 'function') self.requestAnimationFrame(done);
  else done();
};
