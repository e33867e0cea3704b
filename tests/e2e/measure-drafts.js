// What a kill can lose, and what a draft costs, in the real application. Not a test
// (nothing is asserted); run by tests/e2e/measure-drafts.
//
//   change → on disk   from a change in the page (the matrix renamed through its handler,
//                      as typing its name does) until the draft file on disk holds it; 50
//                      changes at random gaps of 0 to 2.5 s, so that some fall while a
//                      draft is being written and some long after
//   hand-over          a 2,000 x 40 project: the page's synchronous part of save_draft
//                      (the message built and posted), the time the window's page is busy
//   round trip         the same call until its answer: the native side reads the message,
//                      decodes, formats, writes and syncs the draft, all on a worker

import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

import { BOOTED, loadLongMatrix } from './app.js';
import { freshHome, withAppIn } from './fresh-app.js';

const CHANGES = Number(process.env.CHANGES ?? 50);
const CALLS = Number(process.env.CALLS ?? 20);

function stats(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const at = (q) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  return `median ${at(0.5).toFixed(1)} ms, p90 ${at(0.9).toFixed(1)} ms, max ${sorted.at(-1).toFixed(1)} ms (n=${sorted.length})`;
}

async function draftText(dir) {
  const names = (await readdir(dir).catch(() => [])).filter((name) => name.endsWith('.json'));
  return names.length === 1 ? readFile(path.join(dir, names[0]), 'utf8').catch(() => '') : '';
}

const home = await freshHome();
const drafts = path.join(home.XDG_DATA_HOME, 'org.veradin.Veradin', 'drafts');

await withAppIn(home, async (session) => {
  await session.executeAsync(BOOTED);
  await session.execute(
    `for (const dialog of document.querySelectorAll('dialog')) dialog.remove();`,
  );

  const lags = [];
  for (let i = 0; i < CHANGES; i += 1) {
    const name = `Change ${i}`;
    const changedAt = await session.executeAsync(
      `const [name, done] = arguments;
       import('./main.js').then(({ controller }) => {
         controller.handlers.setMatrixName(name);
         done(Date.now());
       });`,
      [name],
    );
    for (;;) {
      if ((await draftText(drafts)).includes(`"name":"${name}"`)) break;
      await sleep(2);
    }
    lags.push(Date.now() - changedAt);
    await sleep(Math.random() * 2500);
  }
  console.log(`change → draft on disk: ${stats(lags)}`);

  await loadLongMatrix(session, 2000, 40);
  const timings = await session.executeAsync(
    `const [calls, done] = arguments;
     import('./main.js').then(async ({ controller }) => {
       const keeper = controller.drafts;
       keeper.dispose();
       const handover = [];
       const roundTrip = [];
       for (let i = 0; i < calls; i += 1) {
         const start = performance.now();
         const answer = keeper.backend.saveDraft(keeper.snapshot());
         handover.push(performance.now() - start);
         await answer;
         roundTrip.push(performance.now() - start);
       }
       return { handover, roundTrip };
     }).then(done, (e) => done({ failed: String(e) }));`,
    [CALLS],
  );
  if (timings.failed) throw new Error(timings.failed);
  console.log(`2,000 x 40 hand-over in the page: ${stats(timings.handover)}`);
  console.log(`2,000 x 40 save_draft round trip: ${stats(timings.roundTrip)}`);
  const bytes = (await draftText(drafts)).length;
  console.log(`draft size: ${(bytes / 1e6).toFixed(2)} MB`);
});
