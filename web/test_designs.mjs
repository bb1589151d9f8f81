// Designs made for the page's tests and benchmark, byte by byte: a PCS file
// of `changes` thread changes with one stitch between each two, its two
// colours taking turns.
export function manyChanges(changes) {
  const records = [];
  for (let i = 0; i <= changes; ++i) {
    const b = Buffer.alloc(i < changes ? 18 : 9);
    b.writeInt32LE((i % 250) * 400, 0);
    b.writeInt32LE(Math.floor(i / 250) * 400, 4);
    if (i < changes) {
      b.writeInt32LE((i + 1) % 2, 9);
      b[17] = 3;
    }
    records.push(b);
  }
  const palette = Buffer.alloc(64);
  palette.set([200, 0, 0, 0, 0, 0, 200, 0]);
  const header = Buffer.concat([Buffer.from([0x32, 3, 16, 0]), palette, Buffer.alloc(2)]);
  header.writeUInt16LE(changes + 1, 68);
  return Buffer.concat([header, ...records]);
}
