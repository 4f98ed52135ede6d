#pragma once
// The document templates of the data views' chart and page windows (curve, statistics page,
// torque and angle histograms, setting graph, graph tests list): their document and view factories, and the way
// the data views open these windows and write to the main log (DATA_VIEW_WINDOWS), installed at
// start-up. UI thread only.
class UI_DOCTEMPLATE;

void PlugTestGraph(UI_DOCTEMPLATE &docTemplate);
void PlugStatistics(UI_DOCTEMPLATE &docTemplate);
void PlugTorqueHistogram(UI_DOCTEMPLATE &docTemplate);
void PlugAngleHistogram(UI_DOCTEMPLATE &docTemplate);
void PlugSettingGraph(UI_DOCTEMPLATE &docTemplate);
void PlugGraphTests(UI_DOCTEMPLATE &docTemplate);

// Opens the data views' windows through APP's templates; their log lines go to the main log.
void InstallDataViewWindows();
