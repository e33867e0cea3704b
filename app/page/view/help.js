// The help page's content, built from the tables below: a title, a list of the sections,
// and the sections themselves as plain paragraphs. The weight section ends with the table
// that turns decibans into odds. Every text goes in through textContent.

import { el } from './dom.js';
import {
  CELL_QUESTION,
  HELP_ODDS_ROWS,
  HELP_QUOTES,
  HELP_SECTIONS,
  HELP_TEXTS,
  RATING_LEVELS,
} from '../model/texts.js';

const ANSWERS = `${RATING_LEVELS.map((level) => level.label).join('; ')}.`;

/** The paragraphs of each section, by section id. */
export const HELP_PARAGRAPHS = Object.freeze({
  start: [
    'The quickest way in is the worked example: choose “Open the worked example” in the welcome dialog, or Help → Open the worked example. It is a finished analysis of troops gathering at a border, weighed against three hypotheses: an attack, a bluff or an exercise. It opens as an untitled copy, so nothing is saved unless you choose File → Save As.',
    '1. The columns are the hypotheses, the competing explanations of what is going on. Make them mutually exclusive, and include the unlikely ones: an explanation left out can never come out on top.',
    '2. The rows are the evidence, numbered E1, E2 and so on. After the rating cells, Credibility says how far you trust the item and Relevance how much it matters.',
    '3. Each cell answers one question: if this hypothesis were true, how expected would this item be? Click a cell to answer it. A document opens in Enter Evidence mode, which hides the scores while you rate so that they cannot steer your answers.',
    '4. Click “Show scores” and confirm. The Weight of evidence row shows, in decibans, how far each hypothesis is behind the leader. In the example H2 Bluff leads, H3 Exercise is about 5 dB behind and H1 Attack is far behind. The section “The weight of evidence row” has a table that turns decibans into odds.',
    '5. Click “Which evidence is decisive?” to see the rows the lead depends on. In the example they are E4 and E5: without E4, the absence of forward fuel stockpiles, H1 Attack would lead. E4 carries a red flag, and its note, shown when you hover over the row name, says to check the date of the imagery before relying on it.',
    '6. To start an analysis of your own, choose File → New. Name the hypotheses, add rows with the Evidence button in the Add group of the toolbar, and rate every cell before you look at the scores.',
  ],
  rating: [
    'Clicking a cell opens the rating panel for it, with one button per answer and a field for notes; clicking another cell moves the panel there. The arrow keys move between cells, Enter opens the panel for the selected cell, and Escape or the × button closes it.',
    'With a cell selected you can also type the answer: 1 very unexpected, 2 unexpected, 3 no bearing, 4 expected, 5 very expected; N, Delete or Backspace set it back to not applicable. The arrow keys move the selection. Credibility and relevance are the two drop-downs at the end of the row, and the button after them cycles the row’s flag.',
  ],
  question: [
    CELL_QUESTION,
    ANSWERS,
    'Every cell asks about the item given the hypothesis, never the other way round. Very unexpected and very expected are the strong answers. No bearing means the item says nothing about this hypothesis; not applicable is for an item that does not touch it at all. Ratings taken over from an old file were entered under the old consistent/inconsistent question; they are underlined until the matrix is marked as reviewed.',
  ],
  weight: [
    'Each answer stands for a likelihood: 0.05 for very unexpected, 0.25 for unexpected, 0.5 for no bearing, 0.75 for expected and 0.95 for very expected. A hypothesis’s score is the sum down its column of 10 × log10 of those likelihoods, in decibans (dB), each row multiplied by its factor for credibility and relevance (from 0.5 to 2). The row shows the leading hypothesis as 0 and every other one as how far it is behind.',
    'The deciban is the classic unit of weight of evidence: one deciban multiplies the odds by the tenth root of 10. Ten decibans multiply the odds by ten, twenty by a hundred. Decibans add up: two independent items worth 3 dB and 5 dB are worth 8 dB together, which is odds of about 6 to 1 (10^0.8 = 6.3).',
    'A deciban is about the smallest difference in weight of evidence that human judgment can perceive. A gap of less than 1 dB between two hypotheses is therefore a tie for practical purposes; 3 dB is 2 to 1; 10 dB is 10 to 1.',
    '“Behind by 10 dB” means that, on this evidence and starting from equal odds, the leading hypothesis is ten times as probable as this one. It compares two columns and is not a probability of either. It says nothing about whether the leader itself is likely, because the true answer may be a hypothesis that is not in the matrix.',
    'Refuting counts for more than confirming. Compared with no bearing, a very unexpected item takes 10 dB off a hypothesis and an unexpected one 3 dB, while an expected item adds 1.8 dB and a very expected one 2.8 dB. This follows the rule at the heart of the method: look for evidence that refutes hypotheses. The most probable hypothesis is usually the one with the least evidence against it, and an item that fits every hypothesis may have no diagnostic value at all.',
    HELP_QUOTES.diagnosticity,
  ],
  reading: [
    'Odds of 3 to 1 mean that, on this evidence alone, the leader is expected to be right three times for every one time this hypothesis is. The numbers are relative and they add up, so the question to ask of a large gap is which rows produce it; “Which evidence is decisive?” answers exactly that. More evidence moves the numbers but never reaches certainty, which would take infinite evidence.',
  ],
  legacy: [
    HELP_QUOTES.legacyScore,
    'Where the two score rows disagree about the order of the hypotheses, the cell is outlined. That is the first place to look, and the evidence that decides the lead usually explains the difference.',
  ],
  decisive: [
    HELP_QUOTES.decisive,
    'Nothing is edited. Read the list and decide whether each decisive item deserves the credibility it was given.',
  ],
  team: [
    'The method works best in a group: several analysts rate the same matrix on their own, then compare. Independent judgments averaged are more accurate than any one of them, and the cells where analysts disagree are where the analysis happens.',
    '1. Distribute copies of one document. Save the matrix with its hypotheses and evidence, and give each analyst a copy of the file, by a shared or synchronised folder, a repository or a USB stick. Each analyst renames their copy, for example north-desk.achz; the name is how the others will see it.',
    '2. Rate independently. Each analyst rates every cell of their own copy in Enter Evidence mode, without looking at the others. Ratings made after seeing someone else’s tend to drift toward them, so the order matters: rate first, compare afterwards. That is why the team view asks before it shows the others’ ratings while your document is in Enter Evidence mode.',
    '3. Compare. Matrix → Team → Compare with Other Analysts’ Copies… picks one or more copies. The copies are only ever read; your document stays the one you edit, save and undo. Each cell then shows your rating and, below it, the others’ in the order of the strip above the table. A cell is disputed, marked ≠ and ringed, when two analysts are two or more levels apart, or one says not applicable and another rates it. The strip names each copy with its leading hypothesis and how many cells it rated as you did, and the team’s leader: the hypothesis with the best mean weight of evidence, each analyst counted once. Rows and hypotheses that only some copies have are listed there; they are never matched by guesswork. When another analyst saves their copy, the view follows within a few seconds.',
    '4. Discuss the disagreements that matter. “Which disagreements matter?” lists the disputed cells where the team’s conclusion depends on who is right: had everyone rated the cell one analyst’s way, the team’s leader would change, or lead by less than 3 dB. Start there. The rating panel of a cell shows each analyst’s rating and notes; “Use this rating” takes one over as yours, as one step that Undo takes back.',
  ],
  robustness: [
    'Where “Which evidence is decisive?” asks which rows the lead needs, this button asks which ratings it needs. For every other hypothesis it finds the fewest cells that would have to be rated differently for that hypothesis to lead. Only two columns change: a cell of the leader may become very unexpected, a cell of the other hypothesis very expected. Not applicable cells stay as they are.',
    'The first line gives the smallest such number. Below it, each other hypothesis has a line with its number of ratings and how far behind it is, followed by the changes that would put it ahead, largest first, in the symbols of the matrix. The cells of the first hypothesis’s changes are outlined in the matrix. In the worked example one rating is enough: were the troops at the border very unexpected under H2 Bluff, either other hypothesis would lead.',
    'Nothing is edited. A lead that rests on one or two ratings is only as firm as those ratings, so look at them again, or ask a colleague how they would rate them. Any change to the matrix closes the panel; click the button again for a fresh answer.',
  ],
  indicators: [
    'The method ends by naming what to watch for: events that, if they happened, would show the situation taking another course. Rate such an item now, before it is seen, as you would rate it if it were: choose “Watch for this” in the rating panel. The row moves to its own group below the evidence, headed “Indicators to watch”, keeps its ratings, grades, notes and details, and counts in no score, no decisive row and no robustness until it is seen.',
    '“What would change the picture?” then says, for each indicator, what seeing it as rated would do: which hypothesis would lead and by how much, those that would change the leader first. Its last line names the strongest single item that could come between the leader and the runner-up: one very expected under the runner-up and very unexpected under the leader, of high credibility and relevance.',
    'When an indicator is seen, choose “Mark as seen” in the rating panel or in the panel’s line: the row becomes ordinary evidence, dated today if it had no date, and the scores follow. Undo takes it back in one step. A tool that does not know indicators reads them from the file as ordinary evidence rows.',
  ],
  'shared-sources': [
    'The scores treat every row as independent. Five reports that all go back to one origin, a wire story printed by five papers or one informant heard five times, count five times, and a single source can then carry the whole assessment. Give each row its source link in the rating panel’s details: rows with the same link share a source. Spaces around a link, the letter case of its scheme and host (HTTPS://Example.org is https://example.org) and a trailing slash make no difference. A row without a link is a source of its own.',
    'The button first says how many rows share a source and who would lead if each source counted once, each of its rows weighing its share: a half for a source of two rows, a third for three. Then, for every shared source, and for every row of its own without which another hypothesis would lead or the lead would fall under 3 dB, it says who would lead without all of that source’s rows, and by how much. Sources that change the leader come first. Click a line to select its rows in the matrix.',
    'Nothing is edited. When the lead rests on one source, ask how independent its reports really are and how far you trust where they come from. Any change to the matrix closes the panel; click the button again for a fresh answer.',
  ],
  flags: [
    'The last column holds a flag for each evidence row: none (·), red (R) or blue (B); its button cycles through the three. A flag is a mark for you alone: it is saved in the file, printed and exported, and it changes no score and no sort.',
    'The two colours mean whatever you need them to, for example red for an item whose credibility is still to be checked and blue for one to raise with colleagues.',
  ],
  'enter-evidence': [
    'The program starts in Enter Evidence mode, and every new or opened file starts in it. While the mode is on, both score rows and the decisive-evidence and robustness panels are hidden and the rows stay in entry order, so the numbers cannot pull your ratings toward the leading hypothesis. Rate every cell first.',
    'Turning the mode off asks for confirmation; after that the scores stay visible until you turn the mode on again.',
  ],
  not: [
    'The score is not a probability. No percentage is shown, because a percentage assumes that the hypotheses are mutually exclusive and together exhaustive, and sets of hypotheses often fail that test. Nor is the program a debiasing device: it makes visible how an argument depends on its evidence, and the judgment stays yours.',
  ],
  sources: [
    'Richards J. Heuer, Jr. Psychology of Intelligence Analysis. Washington, DC: Center for the Study of Intelligence, Central Intelligence Agency, 1999. Chapter 8 introduces the Analysis of Competing Hypotheses.',
    'Richards J. Heuer, Jr. and Randolph H. Pherson. Structured Analytic Techniques for Intelligence Analysis. Washington, DC: CQ Press, 2011.',
    'I. J. Good. Probability and the Weighing of Evidence. London: Charles Griffin & Company, 1950.',
    'I. J. Good. “Weight of evidence: a brief survey.” In J. M. Bernardo, M. H. DeGroot, D. V. Lindley and A. F. M. Smith (eds.), Bayesian Statistics 2. Amsterdam: North-Holland, 1985.',
    'E. T. Jaynes. Probability Theory: The Logic of Science. Edited by G. Larry Bretthorst. Cambridge: Cambridge University Press, 2003.',
  ],
});

function oddsTable(doc) {
  const table = el(doc, 'table', 'db-odds');
  const header = el(doc, 'tr');
  for (const text of [HELP_TEXTS.oddsBehindBy, HELP_TEXTS.oddsAgainst]) {
    const cell = el(doc, 'th', undefined, text);
    cell.scope = 'col';
    header.append(cell);
  }
  const head = el(doc, 'thead');
  head.append(header);
  const body = el(doc, 'tbody');
  for (const row of HELP_ODDS_ROWS) {
    const line = el(doc, 'tr');
    for (const text of row) line.append(el(doc, 'td', undefined, text));
    body.append(line);
  }
  table.append(head, body);
  return table;
}

/** Fills the container with the whole help text, replacing whatever it held. */
export function buildHelp(container) {
  const doc = container.ownerDocument;
  container.replaceChildren();

  const contents = el(doc, 'nav', undefined, undefined, { 'aria-label': HELP_TEXTS.contentsLabel });
  const list = el(doc, 'ul');
  for (const { id, heading } of HELP_SECTIONS) {
    const link = el(doc, 'a', undefined, heading);
    link.href = `#help-${id}`;
    const item = el(doc, 'li');
    item.append(link);
    list.append(item);
  }
  contents.append(list);
  container.append(el(doc, 'h1', undefined, HELP_TEXTS.title), contents);

  for (const { id, heading } of HELP_SECTIONS) {
    const section = el(doc, 'section');
    section.id = `help-${id}`;
    section.dataset.help = id;
    section.append(el(doc, 'h2', undefined, heading));
    for (const text of HELP_PARAGRAPHS[id]) section.append(el(doc, 'p', undefined, text));
    if (id === 'weight') section.append(oddsTable(doc));
    container.append(section);
  }
}
