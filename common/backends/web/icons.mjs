// Draws the pages' icons with the programs' own code (packaging/icon.cpp built for node, the
// first argument) into the folder given: orbilan's and sinuaro's at 192 and 512 pixels, and
// sinuaro's maskable one, its picture on an opaque black square (the picture keeps to the middle,
// inside the circle a mask may leave). The tool writes its PNGs uncompressed; these are deflated
// here, so that the icons do not outweigh the pages. Run at build time by web/CMakeLists.txt.
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { deflateSync, inflateSync } from 'node:zlib';

const [tool, folder] = process.argv.slice(2);
const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
function crc32(bytes) {
  let c = 0xffffffff;
  for (const b of bytes) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(kind, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(kind, 4, 'latin1');
  const sum = Buffer.alloc(4);
  sum.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
  return Buffer.concat([head, body, sum]);
}

// The tool's PNG (8-bit RGBA, no interlace) as width, height and its filtered rows.
function readPng(file) {
  const png = readFileSync(file);
  if (!png.subarray(0, 8).equals(SIGNATURE)) throw new Error(`${file}: not a PNG`);
  let header = null;
  const data = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    const kind = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (kind === 'IHDR') header = body;
    if (kind === 'IDAT') data.push(body);
    at += 12 + length;
  }
  if (header === null || header[8] !== 8 || header[9] !== 6 || header[12] !== 0) {
    throw new Error(`${file}: not the 8-bit RGBA PNG the icon tool writes`);
  }
  return {
    header,
    width: header.readUInt32BE(0),
    height: header.readUInt32BE(4),
    rows: inflateSync(Buffer.concat(data)),
  };
}

function writePng(file, { header, rows }) {
  writeFileSync(
    file,
    Buffer.concat([
      SIGNATURE,
      chunk('IHDR', header),
      chunk('IDAT', deflateSync(rows, { level: 9 })),
      chunk('IEND', Buffer.alloc(0)),
    ]),
  );
}

// Every pixel put over opaque black, as a mask shows the whole square.
function onBlack(png) {
  const rows = Buffer.from(png.rows);
  const stride = 1 + 4 * png.width;
  for (let y = 0; y < png.height; ++y) {
    if (rows[y * stride] !== 0) throw new Error("filtered rows: not the icon tool's PNG");
    for (let p = y * stride + 1; p < (y + 1) * stride; p += 4) {
      for (let c = 0; c < 3; ++c) rows[p + c] = Math.round((rows[p + c] * rows[p + 3]) / 255);
      rows[p + 3] = 255;
    }
  }
  return { ...png, rows };
}

mkdirSync(folder, { recursive: true });
const scratch = mkdtempSync(path.join(tmpdir(), 'icons-'));
try {
  for (const program of ['orbilan', 'sinuaro']) {
    for (const size of [192, 512]) {
      const drawn = path.join(scratch, `${program}-${size}.png`);
      execFileSync(process.execPath, [tool, program, String(size), drawn], { stdio: 'inherit' });
      const png = readPng(drawn);
      writePng(path.join(folder, `${program}-${size}.png`), png);
      if (program === 'sinuaro' && size === 512)
        writePng(path.join(folder, 'sinuaro-maskable-512.png'), onBlack(png));
    }
  }
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
