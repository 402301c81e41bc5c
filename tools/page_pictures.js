// SPDX-License-Identifier: MIT
// The picture of the page on a phone, for README and docs/phones.md, taken
// from the real page in Chromium headed on the display it is given
// (DISPLAY): an iPhone 13 on its side in Chromium's device emulation, a
// finger dragged on the picture and y's button tapped, shot at twice the
// screen's CSS pixels (the page draws at the phone's own three).
//
//   node tools/page_pictures.js BUILD_FOLDER PICTURE   (scripts/record-page-pictures runs it)
'use strict';

const fs = require('fs');
const path = require('path');
const {serve, engines} = require('../tests/browser/browser_driver.js');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const phone = {width: 844, height: 390, scale: 3, touch: true};
const shotScale = 2;  // pixels of the picture to a CSS pixel

async function main() {
  const [folder, picture] = process.argv.slice(2);
  const server = await serve(path.resolve(folder));
  const engine = engines.chromium();
  await engine.start([]);
  try {
    await engine.emulate(phone);
    await engine.open(`http://127.0.0.1:${server.address().port}/pelk-viewer.html`);
    await sleep(1000);
    // A place on the canvas, in CSS pixels, at window pixel (x, y).
    const at = async (x, y) => JSON.parse(await engine.evaluate(`(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return JSON.stringify([r.left + ${x} * r.width / 600, r.top + ${y} * r.height / 560]);
    })()`));
    for (const [action, x, y] of [['down', 150, 300], ['move', 250, 320], ['move', 330, 300],
                                  ['up', 330, 300]])
      await engine.touch(0, action, ...(await at(x, y)));
    const [x, y] = JSON.parse(await engine.evaluate(`(() => {
      const b = [...document.querySelectorAll('#keys button')].find((b) => b.textContent === 'y');
      const r = b.getBoundingClientRect();
      return JSON.stringify([(r.left + r.right) / 2, (r.top + r.bottom) / 2]);
    })()`));
    await engine.touch(1, 'down', x, y);
    await engine.touch(1, 'up', x, y);
    await sleep(500);
    const cdp = await engine.devtools();
    const shot = await cdp.send('Page.captureScreenshot', {
      format: 'png',
      clip: {x: 0, y: 0, width: phone.width, height: phone.height, scale: shotScale / phone.scale},
    });
    fs.writeFileSync(picture, Buffer.from(shot.data, 'base64'));
  } finally {
    await engine.end();
    server.close();
  }
}

main().then(() => process.exit(0), (e) => {
  console.error(e);
  process.exit(1);
});
