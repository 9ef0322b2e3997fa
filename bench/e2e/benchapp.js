'use strict';
// Runs end-to-end benchmarks: each launches the application with the harness, hands it to its
// `measure`, and always cleans up before the next one starts. A benchmark informs and never
// fails: an error is printed as "no figures" and the process exits 0.
const path = require('node:path');

const harness = path.join(__dirname, '..', '..', 'tests', 'e2e', 'harness');
const { Application } = require(path.join(harness, 'application'));

// runs: [{ options, measure }], one launch each, in order.
function runBenchmarks(runs) {
  let app = null;
  const stop = () => (app ? app.dispose() : Promise.resolve()).finally(() => process.exit(0));
  process.on('SIGINT', stop);
  process.on('SIGTERM', stop);
  const run = async () => {
    for (const { options, measure } of runs) {
      app = new Application(options);
      try {
        await measure(app);
      } catch (error) {
        console.log(`no figures: ${error.message}`);
      } finally {
        await app.dispose();
      }
    }
  };
  run().finally(() => process.exit(0));
}

function runBenchmark(options, measure) {
  runBenchmarks([{ options, measure }]);
}

module.exports = { runBenchmark, runBenchmarks, harness };
