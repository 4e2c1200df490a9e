// The page's own thread in a saved trace (a Lighthouse run's, from measure.mjs --keep-traces, or
// one of trace.mjs's): every task over 12 ms from the navigation on (Lighthouse's simulated phone
// runs each task four times longer, and counts what is past 50 ms), with what fills it, and the
// first contentful paint. Nothing here passes or fails.
//
//   node tasks.mjs TRACE.json [more traces]
import fs from 'node:fs';

const round = (x) => Math.round(x * 10) / 10;
for (const file of process.argv.slice(2)) {
  const raw = JSON.parse(fs.readFileSync(file, 'utf8'));
  const events = raw.traceEvents || raw;
  const threads = new Map();
  for (const e of events) if (e.ph === 'M' && e.name === 'thread_name') threads.set(`${e.pid}:${e.tid}`, e.args.name);
  const nav = events.filter((e) => e.name === 'navigationStart' && e.args?.data?.isLoadingMainFrame &&
    /^http/.test(e.args.data.documentLoaderURL || '')).sort((a, b) => a.ts - b.ts).pop();
  if (!nav) {
    console.log(`${file}: no navigation`);
    continue;
  }
  const main = events.filter((e) => e.pid === nav.pid && e.tid === nav.tid && e.ph === 'X');
  const rel = (ts) => round((ts - nav.ts) / 1000);
  const fcp = events.find((e) => e.name === 'firstContentfulPaint' && e.pid === nav.pid);
  console.log(`${file}: first contentful paint at ${fcp ? rel(fcp.ts) : '?'} ms`);
  const tasks = main.filter((e) => (e.name === 'RunTask' || e.name === 'ThreadControllerImpl::RunTask') && e.ts >= nav.ts)
    .filter((e, i, all) => !all.some((o) => o !== e && o.ts <= e.ts && o.ts + o.dur >= e.ts + e.dur && (o.ts < e.ts || o.dur > e.dur)));
  let blocking = 0;
  for (const task of tasks.filter((e) => e.dur > 12000)) {
    const totals = new Map();
    for (const e of main) {
      if (e === task || e.ts < task.ts || e.ts + e.dur > task.ts + task.dur || /RunTask/.test(e.name)) continue;
      const url = e.args?.data?.url || e.args?.data?.fileName || '';
      const key = `${e.name}${url ? ` ${url.split('/').pop().slice(0, 40)}` : ''}${e.args?.data?.functionName ? ` ${e.args.data.functionName}` : ''}`;
      totals.set(key, (totals.get(key) || 0) + e.dur);
    }
    const src = task.args?.src_func ? ` [${task.args.src_func}]` : '';
    blocking += Math.max(0, 4 * task.dur / 1000 - 50);
    console.log(`- at ${rel(task.ts)}, ${round(task.dur / 1000)} ms${src}: ${[...totals].sort((a, b) => b[1] - a[1]).slice(0, 7)
      .map(([n, d]) => `${n} ${round(d / 1000)}`).join(', ')}`);
  }
  console.log(`  (these four times longer, past 50 ms each: ${Math.round(blocking)} ms)`);
}
