# qrx-record-cli cases of the series Fy record: one case per line, each expected value the
# worked case's own.

# No electrode on: electrode 1 is switched on, one warning.
qrx_record_cli_case(fy_no_channel "^beep\nbox Warning: At least one channel needs to be selected.\nm_bElectrodeOn = 1\n"
  Fy check m_bElectrodeOn=0)
# Electrodes 5..8 count by their switch alone; 2..4 when on or following.
qrx_record_cli_case(fy_cv_two_channels "^beep\nbox Warning: Scan rate readjusted for multichannel measurements.\n.*m_fScanRate = 12.5\n"
  Fy check m_bElectrodeOn7=1 m_fScanRate=20)
qrx_record_cli_case(fy_cv_follower "^beep\nbox Warning: Scan rate readjusted.*m_fScanRate = 12.5\n" Fy check m_bScan4=1 m_fScanRate=20)
qrx_record_cli_case(fy_cv_sequential "^m_bElectrodeOn = 1\n.*m_fScanRate = 20\n" Fy check m_bScan2=1 m_iScanMode=1 m_fScanRate=20)
qrx_record_cli_case(fy_swv_three_channels "^beep\nbox Warning: Frequency readjusted for multichannel measurements.\n.*m_fFrequency = 8333.33301\n"
  Fy check m_iTechnique=8 m_bElectrodeOn2=1 m_bElectrodeOn5=1 m_fFrequency=10000)
qrx_record_cli_case(fy_acv_two_channels "^beep\nbox Warning: Frequency readjusted.*m_fFrequency = 2272\n"
  Fy check m_iTechnique=9 m_bElectrodeOn2=1 m_fFrequency=5000)
qrx_record_cli_case(fy_shacv_two_channels "^beep\nbox Warning: Frequency readjusted.*m_fFrequency = 1136\n"
  Fy check m_iTechnique=10 m_bElectrodeOn2=1 m_fFrequency=5000)
qrx_record_cli_case(fy_acv_slow "^m_bElectrodeOn = 1\n.*m_fFrequency = 100\n" Fy check m_iTechnique=9 m_bElectrodeOn2=1 m_fFrequency=100)
qrx_record_cli_case(fy_ca_two_channels "^beep\nbox Warning: Sampling interval readjusted.*m_fSampleInterval = 1.99999995e-005\n"
  Fy check m_iTechnique=4 m_bElectrodeOn2=1 m_fSampleInterval=0.00001)
qrx_record_cli_case(fy_ftacv_eight "^beep\nbox Warning: Maximum freq = 276 / data set. Frequency is automatically adjusted.\n.*m_fFrequency = 34\n"
  Fy check m_iTechnique=41 m_iScanMode=1 m_bElectrodeOn2=1 m_bElectrodeOn3=1 m_bElectrodeOn4=1 m_bElectrodeOn5=1
  m_bElectrodeOn6=1 m_bElectrodeOn7=1 m_bElectrodeOn8=1 m_fFrequency=50)
qrx_record_cli_case(fy_ftacv_four "^m_bElectrodeOn = 1\n.*m_fFrequency = 50\n"
  Fy check m_iTechnique=41 m_bElectrodeOn2=1 m_bElectrodeOn3=1 m_bElectrodeOn4=1 m_fFrequency=50)
qrx_record_cli_case(fy_shacv_one_channel "^beep\nbox Warning: Frequency is adjusted to maximum 5000Hz.\n.*m_fFrequency = 5000\n"
  Fy check m_iTechnique=10 m_fFrequency=6000)
# The sweep pieces the record shares: pulse-width ladder, quiet time, CV sample interval,
# a collapsed CV window, Enable Final E near the low vertex.
qrx_record_cli_case(fy_ca_width "m_fPulseWidth = 0.00449999981\n" Fy check m_iTechnique=4 m_fPulseWidth=0.0047)
qrx_record_cli_case(fy_ca_width_long "m_fPulseWidth = 12.3000002\n" Fy check m_iTechnique=5 m_fPulseWidth=12.37)
qrx_record_cli_case(fy_quiet_time "m_fQuietTime = 2.5\n" Fy check m_fQuietTime=2.57)
qrx_record_cli_case(fy_cv_interval "m_fSampleInterval = 0.00200000009\n" Fy check m_fSampleInterval=0.0016)
qrx_record_cli_case(fy_cv_collapsed "m_fHighE = 0.5\nm_fLowE = 0\nm_fScanRate = 0.100000001\nm_fIncrE = 0.00400000019\nm_fInitPolarity = 1\n"
  Fy check m_fInitE=0 m_fHighE=0.5 m_fLowE=0.5)
qrx_record_cli_case(fy_final_e_drops "m_bEnableFinalE = 0\n.*m_fCycles = 1\nm_fSegments = 1\n"
  Fy check m_bEnableFinalE=1 m_fSegments=2 m_fCycles=2 m_fInitE=0 m_fHighE=0.5 m_fLowE=-0.5 m_fFinalE=-0.495)
qrx_record_cli_case(fy_final_e_keeps "m_bEnableFinalE = 1\n.*m_fCycles = 2\nm_fSegments = 2\n"
  Fy check m_bEnableFinalE=1 m_fSegments=2 m_fCycles=2 m_fInitE=0 m_fHighE=0.5 m_fLowE=-0.5 m_fFinalE=-0.3)
qrx_record_cli_case(fy_tpa_increment "m_fIncrE = -0.0120000001\n" Fy check m_iTechnique=19 m_fIncrE=-0.0123)
# Four channels: sens4 is the last.
qrx_record_cli_case(fy_sens4 "m_iSensIndex4 = 1\n.*m_fSensitivity4 = 9.99999975e-005\n" Fy sens4 m_fSensitivity4=0.0004)
qrx_record_cli_case(fy_no_channel_five "Fy has no sensitivity channel 5" Fy sens5)
# Open circuit potential: electrode 1 and the switches of electrodes 5..8 only.
qrx_record_cli_case(fy_ocpt_block "class COcptFy\ngiven m_bAcCoupling = 0 0 1 0\ngiven m_bE1On = 1\ngiven m_bElecOn5to8 = 0 1 0 0\n"
  Fy edit m_iTechnique=26 m_bElectrodeOn6=1 m_bAcCoupling7=1 --dialog cancel)
# FT A.C. voltammetry: a value outside the list shows no selection, no selection keeps it.
qrx_record_cli_case(fy_ftacv_lists "given m_nPointsPerSineIndex = 4\n.*given m_nTotalPointsIndex = -1\n.*m_fTotalDataPoints = 0\n"
  Fy edit m_iTechnique=41 m_fRunTime=64 m_fFrequency=10 --dialog ok m_nTotalPointsIndex=-1)
