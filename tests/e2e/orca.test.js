// The matrix with Orca, the desktop's screen reader, as a blind analyst uses it: keys
// pressed on the X display by xdotool, and what Orca says read from its debug log. The
// walk goes through the welcome, the worked example, the scores, the grid, a rating by
// digit, the rating panel, a grade list, a change of leader and the decisive evidence.

import test from 'node:test';
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';

import { BOOTED, OUTPUT, mainWindow, pressInWindow, withApp } from './app.js';
import { freshHome, shot } from './fresh-app.js';
import { Orca, withoutKeys } from './orca.js';

const E1_H1 = 'H1 Attack, E1 Troops moved to border, Very expected (5)';
const E2 = 'E2 All leave cancelled, one regiment';
const E4 = 'E4 No forward fuel stockpiles seen';
const quoted = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

test('Orca speaks every step of rating the worked example by keyboard', async () => {
  const env = { ...process.env, ...(await freshHome()) };
  // The session turns the bridge off for the other tests; a user's desktop has it on.
  delete env.NO_AT_BRIDGE;
  const orca = await Orca.start(env);
  const transcript = [];
  try {
    await withApp(
      [],
      async (session) => {
        await session.executeAsync(BOOTED);
        const main = await mainWindow();
        const step = async (keys, lines) => {
          for (const key of keys) await pressInWindow(main, key);
          const said = await orca.said(lines);
          transcript.push(`${keys.join(' ')}: ${JSON.stringify(withoutKeys(said))}`);
          // Orca's own commands must not have taken a key meant for the page.
          assert.ok(!said.some((line) => /^No more /.test(line)), JSON.stringify(said));
          return said;
        };
        // Presses `key` until Orca says a line that matches `pattern`, as a reader walks the
        // page by Tab; each press waits until Orca is quiet, so the focus is where it spoke.
        const walk = async (key, pattern, most = 90) => {
          for (let presses = 1; presses <= most; presses += 1) {
            await pressInWindow(main, key);
            const said = withoutKeys(await orca.heard({ quiet: 900, timeout: 6000 }));
            assert.ok(!said.some((line) => /^No more /.test(line)), JSON.stringify(said));
            if (said.some((line) => pattern.test(line))) {
              transcript.push(`${key} \u00d7${presses}: ${JSON.stringify(said)}`);
              return said;
            }
          }
          throw new Error(`Orca never said ${pattern} in ${most} presses of ${key}`);
        };

        await orca.said(['New file push button.']);
        await step(['Tab', 'Tab'], ['Open the worked example push button.']);
        // The document opens with the focus on its first cell.
        await step(['Return'], [E1_H1]);
        // Showing the scores asks first; the scores are said, the focus is back on the cell.
        await step(['ctrl+e'], ['Keep rating push button.']);
        await step(['shift+Tab'], ['Show scores push button.']);
        await step(
          ['Return'],
          [
            E1_H1,
            'Weight of evidence: H2 Bluff 0.0 dB, H3 Exercise \u22125.4 dB, H1 Attack \u221223.0 dB.',
          ],
        );

        // Into the grid from the row's name field, then through it.
        await step(['shift+Tab'], [/Evidence name/]);
        await step(['Tab'], [E1_H1]);
        await step(['Right'], ['H2 Bluff, E1 Troops moved to border, Very expected (5)']);
        await step(['Down'], [`H2 Bluff, ${E2}, Expected (4)`]);
        await step(['5'], [`H2 Bluff, ${E2}, Very expected (5)`]);

        // The rating panel says which cell it rates and its answer; Escape goes back.
        await step(
          ['Return'],
          [
            `If this hypothesis were true, how expected would this item be? dialog H2 Bluff, ${E2}. Now Very expected (5).`,
            'Very expected (5) push button.',
          ],
        );
        await step(['Escape'], [`H2 Bluff, ${E2}, Very expected (5)`]);

        // A grade list by its own name.
        const grade = await step(['Tab'], ['Credibility of E2 combo box.']);
        assert.ok(!grade.some((line) => /^[-+0]+ combo box/.test(line)), JSON.stringify(grade));
        // Its column's caption, when Orca says it, as written, not spelled out in capitals.
        assert.ok(!grade.some((line) => line.includes('EVIDENCE')), JSON.stringify(grade));
        await step(['shift+Tab'], [`H2 Bluff, ${E2}, Very expected (5)`]);

        // A rating that gives the lead to another hypothesis.
        await step(['Down', 'Down', 'Left'], [`H1 Attack, ${E4}, Very unexpected (1)`]);
        await step(['5'], [`H1 Attack, ${E4}, Very expected (5)`, 'H1 Attack now leads.']);

        // Which evidence is decisive? (Ctrl+R): what the panel shows, said at once.
        await step(
          ['ctrl+r'],
          [
            /^Which evidence is decisive\? .*Without E4, H2 Bluff leads by 0\.5 dB\. \(changes the leader\)/,
          ],
        );

        // How solid is the lead?, from its toolbar button: what it finds, said at once.
        await walk('shift+Tab', /^How solid is the lead\? toggle button/);
        await step(['Return'], [/^How solid is the lead\? H1 Attack leads; /]);
        await shot(session, 'orca-panels');

        // On by Tab: the score rows with their values in column order, then each line of
        // the panels.
        const weight = await walk('Tab', /^Weight of evidence: /);
        assert.ok(
          weight.some((line) =>
            /^Weight of evidence: H1 Attack 0\.0 dB, H2 Bluff \u2212\d+\.\d dB, H3 Exercise \u2212\d+\.\d dB push button/.test(
              line,
            ),
          ),
          JSON.stringify(weight),
        );
        await step(
          ['Tab'],
          [
            /^Inconsistency Score: H1 Attack [-\u2212]?\d+, H2 Bluff [-\u2212]?\d+, H3 Exercise [-\u2212]?\d+ push button/,
          ],
        );
        await walk('Tab', /^Without E\d+, .* leads by \d+\.\d dB\..* push button/);
        await walk(
          'Tab',
          /^H\d \w+: (\d+ ratings?|no change of ratings alone), \d+\.\d dB behind push button/,
        );
        const change = await walk(
          'Tab',
          /^.+ under H\d \w+: [\w ]+ \(\d\) to [\w ]+ \(\d\) push button/,
        );
        // A change's line takes the focus to the cell it names.
        const [, evidence, hypothesis] = change
          .map((line) => /^(.+) under (H\d \w+): /.exec(line))
          .find(Boolean);
        await step(['Return'], [new RegExp(`^${quoted(hypothesis)}, E\\d+ ${quoted(evidence)}, `)]);
        await shot(session, 'orca-walk');
      },
      { env },
    );
  } finally {
    await orca.stop();
    await writeFile(path.join(OUTPUT, 'orca-transcript.txt'), `${transcript.join('\n')}\n`);
  }
});
