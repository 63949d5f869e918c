// Decodes a LAZ file with the laz-perf package (a test-only second opinion).
//   node lazperf_decode.js <folder holding node_modules> <in.laz> <out.bin>   raw records to out.bin
//   node lazperf_decode.js <folder holding node_modules> <in.laz> --rate       prints "<points> <seconds>"
const fs = require('fs');
const path = require('path');

const [, , moduleDir, input, output] = process.argv;
let createLazPerf;
try {
  ({ createLazPerf } = require(path.join(moduleDir, 'node_modules', 'laz-perf')));
} catch (e) {
  console.error('laz-perf is not installed in ' + moduleDir);
  process.exit(3);
}

(async () => {
  const lp = await createLazPerf();
  const file = fs.readFileSync(input);
  const filePtr = lp._malloc(file.length);
  lp.HEAPU8.set(file, filePtr);
  const reader = new lp.LASZip();
  reader.open(filePtr, file.length);
  const count = reader.getCount();
  const length = reader.getPointLength();
  const pointPtr = lp._malloc(length);
  if (output === '--rate') {
    const start = process.hrtime.bigint();
    for (let i = 0; i < count; ++i) reader.getPoint(pointPtr);
    const seconds = Number(process.hrtime.bigint() - start) / 1e9;
    console.log(count + ' ' + seconds);
  } else {
    const fd = fs.openSync(output, 'w');
    const block = 65536;
    const buf = Buffer.alloc(block * length);
    for (let i = 0; i < count; i += block) {
      const n = Math.min(block, count - i);
      for (let j = 0; j < n; ++j) {
        reader.getPoint(pointPtr);
        buf.set(lp.HEAPU8.subarray(pointPtr, pointPtr + length), j * length);
      }
      fs.writeSync(fd, buf, 0, n * length);
    }
    fs.closeSync(fd);
  }
  reader.delete();
})().catch((e) => {
  console.error(String(e));
  process.exit(1);
});
