// What a kill can lose, and what a draft costs, in the real application. Not a test
// (nothing is asserted); run by tests/e2e/measure-drafts.
//
//   change → on disk   from a change in the page (the matrix renamed through its handler,
//                      as typing its name does) until the draft file on disk holds it; 50
//                      changes at random gaps of 0 to 2.5 s, so that some fall while a
//                      draft is being written and some long after
//   longest stretch    a 2,000 x 40 project's hand-over: the longest stretch of page work
//                      between two of its pauses (the JSON built in slices, the parts
//                      posted), beside the longest gap an idle page sees between two turns
//   to disk            the same call until its answer: the slices, the parts, and the
//                      native side's decoding, formatting, writing and syncing, on a worker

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
     Promise.all([import('./main.js'), import('./control/draft-handover.js')]).then(async ([{ controller }, handover]) => {
       controller.drafts.dispose();
       // The page's own work between two of the hand-over's pauses, and the time to disk.
       const stretches = [];
       const total = [];
       for (let i = 0; i < calls; i += 1) {
         // Page work runs from a resumption (after a pause or an answer) to the next pause
         // or native call; the waits in between are not page work.
         let resumed = performance.now();
         let longest = 0;
         const stop = () => {
           if (resumed !== null) longest = Math.max(longest, performance.now() - resumed);
           resumed = null;
         };
         const resume = () => {
           resumed = performance.now();
         };
         const pause = async () => {
           stop();
           await handover.nextTask();
           resume();
         };
         const timed = (call) => (...args) => {
           const answer = call(...args);
           stop();
           return answer.finally(resume);
         };
         const backend = {
           saveDraft: timed(controller.backend.saveDraft),
           stageDraft: timed(controller.backend.stageDraft),
         };
         const start = performance.now();
         await handover.handOverDraft(backend, controller.drafts.snapshot(), { pause });
         total.push(performance.now() - start);
         stretches.push(longest);
       }
       // For comparison: the longest gap between two turns of an idle page on this machine.
       const idle = [];
       for (let i = 0; i < 5; i += 1) {
         idle.push(await new Promise((resolve) => {
           let last = performance.now();
           let gap = 0;
           const end = last + 500;
           const channel = new MessageChannel();
           channel.port1.onmessage = () => {
             const now = performance.now();
             gap = Math.max(gap, now - last);
             last = now;
             if (now < end) channel.port2.postMessage(null);
             else { channel.port1.close(); resolve(gap); }
           };
           channel.port2.postMessage(null);
         }));
       }
       return { stretches, total, idle };
     }).then(done, (e) => done({ failed: String(e) }));`,
    [CALLS],
  );
  if (timings.failed) throw new Error(timings.failed);
  console.log(
    `2,000 x 40 hand-over, longest stretch of page work at once: ${stats(timings.stretches)}`,
  );
  console.log(`2,000 x 40 save_draft, from the call to the draft on disk: ${stats(timings.total)}`);
  console.log(
    `idle page, longest gap between two turns (the machine's noise): ${stats(timings.idle)}`,
  );
  const bytes = (await draftText(drafts)).length;
  console.log(`draft size: ${(bytes / 1e6).toFixed(2)} MB`);
});
