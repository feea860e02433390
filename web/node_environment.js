// The scripted runner under node sees the host's environment (PATH, where programs are found),
// as the native runner does.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  for (const name of Object.keys(process.env)) ENV[name] = process.env[name];
});
